#pragma once
// What the front end waits for the baton while a procedure does something long: the test
// thread takes the baton as the Qt front end does (to paint, to hand over a key), every
// millisecond, until what the procedure does is over.

#include <chrono>
#include <functional>
#include <thread>

#include "core/LogicalThreads.h"

struct BatonWaits {
    std::chrono::milliseconds longest{0}; // the longest one wait for the baton took
    int waits = 0;
    bool over = false;                    // `over` held before the deadline
};

// Takes the baton again and again until `over` (checked under the baton) holds or `deadline`
// passes.
inline BatonWaits watchBaton(const std::function<bool()>& over, std::chrono::seconds deadline)
{
    using Clock = std::chrono::steady_clock;
    BatonWaits seen;
    const Clock::time_point until = Clock::now() + deadline;
    while (Clock::now() < until) {
        const Clock::time_point asked = Clock::now();
        {
            rt::BatonGuard guard;
            seen.longest = std::max(seen.longest,
                                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked));
            ++seen.waits;
            if (over()) {
                seen.over = true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a front end's pace, not a wait for a result
    }
    return seen;
}
