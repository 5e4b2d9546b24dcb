#pragma once
// A control's value binding: how the runtime reads the variable a control shows and writes
// what the user typed back into it. Bindings are given by use name when a window or report
// is built.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Decimal.h"
#include "FixedText.h"
#include "Picture.h"

namespace rt {

struct Binding {
    std::function<std::string()> get;            // the variable's value as text
    std::function<void(std::string_view)> set;   // stores text typed by the user
    explicit operator bool() const { return static_cast<bool>(get); }
};

// Use name ("?NPD:NAME") → binding.
using Bindings = std::vector<std::pair<std::string, Binding>>;

// A blank-padded text field of `width` bytes; shown without its trailing blanks.
inline Binding bindText(char* field, std::size_t width)
{
    return {[field, width] { return clippedText(field, width); },
            [field, width](std::string_view t) { assignText(field, width, t); }};
}
template <std::size_t N>
inline Binding bindText(char (&field)[N])
{
    return bindText(field, N);
}
// A record's text field of W characters.
template <std::size_t W>
inline Binding bindText(TextField<W>& field)
{
    return {[&field] { return clippedText(field); }, [&field](std::string_view t) { assignText(field, t); }};
}

// A std::string variable of at most `width` characters, blank padded like a text field.
inline Binding bindString(std::string& s, std::size_t width)
{
    return {[&s] { return clip(s); }, [&s, width](std::string_view t) { s = padded(t, width); }};
}

template <typename Int>
inline Binding bindInteger(Int& v)
{
    return {[&v] { return std::to_string(static_cast<long long>(v)); },
            [&v](std::string_view t) { v = static_cast<Int>(deformat(t).whole()); }};
}

template <int D, int P>
inline Binding bindDecimal(Decimal<D, P>& v)
{
    return {[&v] { return v.text(); }, [&v](std::string_view t) { v = deformat(t); }};
}

} // namespace rt
