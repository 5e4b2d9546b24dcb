/*
 * Gives the time from the steady clock or from a counter moved by hand, and turns it into Timer
 * events for the open windows.
 */
#include "Clock.h"

#include <chrono>

#include "Events.h"
#include "Window.h"
#include "WindowRegistry.h"
#include "Runtime.h"

namespace rt {

namespace {
std::int64_t steadyCentiseconds()
{
    using namespace std::chrono;
    // Set at the first call, so real time counts up from about 0.
    static const auto origin = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - origin).count() / 10;
}
} // namespace

std::int64_t clock() { return runtime().clock().now(); }

void Clock::useManual(bool manual)
{
    manual_ = manual;
    manualNow_ = 0;
}

void Clock::advance(std::int64_t centiseconds) { manualNow_ += centiseconds; }

std::int64_t Clock::now() const { return manual_ ? manualNow_ : steadyCentiseconds(); }

void Clock::tickTimers()
{
    const std::int64_t t = now();
    // timerTurn is asked first, so it runs even for a window whose Timer is still queued.
    for (Window* w : runtime().windows().openWindows())
        if (w->timerTurn(t) && !w->hasPending(Event::Timer))
            w->post(Event::Timer);
}

} // namespace rt
