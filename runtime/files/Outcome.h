#pragma once
// What a step of the file driver gives back: its value or the error that stopped it. Inside the
// driver and its stores every step returns one, so a clean-up step that fails too can never
// overwrite the first failure; DataFile's public operations turn it into the procedures'
// current error once, on the way out.

#include <optional>
#include <utility>
#include <variant>

#include "core/Errors.h"

namespace rt::files {

template <typename T>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Outcome(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }

    const Error& error() const& { return *error_; }
    Error&& error() && { return std::move(*error_); }

private:
    std::optional<Error> error_;
};

// The steps of `outcome` as one: success when it succeeded, else its error.
template <typename T>
Outcome<void> done(const Outcome<T>& outcome)
{
    if (outcome)
        return {};
    return outcome.error();
}

// Sets the calling thread's current error from `outcome` (cleared when it succeeded): what an
// operation the procedures call does on its way out. True when it succeeded.
inline bool tell(const Outcome<void>& outcome)
{
    if (outcome) {
        clearError();
        return true;
    }
    setError(outcome.error());
    return false;
}

// The same for a step with a value: the value, or `otherwise` when it failed.
template <typename T, typename U>
T tell(Outcome<T> outcome, U&& otherwise)
{
    if (!outcome) {
        setError(outcome.error());
        return T(std::forward<U>(otherwise));
    }
    clearError();
    return std::move(outcome).value();
}

} // namespace rt::files
