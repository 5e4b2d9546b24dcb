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
    for (Window* w : runtime().windows().openWindows()) {
        if (w->timer() <= 0 || t < w->nextTimerDue)
            continue;
        // The next turn is due a period after this one was due, not after it was seen: the
        // front end's ticks and this clock's whole centiseconds drift against each other, and a
        // tick seen a little late must not cost the next turn. After a longer stall the timer
        // catches up by one turn, never in a burst.
        const std::int64_t next = w->nextTimerDue + w->timer();
        w->nextTimerDue = next < t ? t : next;
        if (!w->hasPending(Event::Timer))
            w->post(Event::Timer);
    }
}

} // namespace rt
