#include "Clock.h"

#include <chrono>

#include "Events.h"
#include "Window.h"
#include "WindowRegistry.h"

namespace rt {

namespace {
std::int64_t steadyCentiseconds()
{
    using namespace std::chrono;
    static const auto origin = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - origin).count() / 10;
}
} // namespace

Clock& Clock::get()
{
    static Clock* instance = new Clock; // never destroyed: threads may outlive main()
    return *instance;
}

std::int64_t clock() { return Clock::get().now(); }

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
    for (Window* w : WindowRegistry::get().openWindows()) {
        if (w->timer() <= 0 || t < w->nextTimerDue)
            continue;
        w->nextTimerDue = t + w->timer();
        if (!w->hasPending(Event::Timer))
            w->post(Event::Timer);
    }
}

} // namespace rt
