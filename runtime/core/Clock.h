#pragma once
// Time, in hundredths of a second, and the windows' timers it drives. Tests use a manual
// clock that only they move, so timers fire exactly when a test says.

#include <cstdint>

namespace rt {

// Monotonic time in hundredths of a second (headless: the test's clock).
std::int64_t clock();

// Owned by the Runtime (rt::runtime().clock()).
class Clock {
public:
    // With a manual clock (tests) only advance moves the time; it starts at 0.
    void useManual(bool manual);
    void advance(std::int64_t centiseconds);
    std::int64_t now() const;
    // Posts Timer to every open window whose period has run out (no second one while the
    // first is still queued).
    void tickTimers();

private:
    friend class Runtime;
    Clock() = default;

    bool manual_ = false;
    std::int64_t manualNow_ = 0;
};

} // namespace rt
