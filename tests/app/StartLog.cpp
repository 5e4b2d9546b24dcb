/*
 * Stands in for the program's way of starting threads: reset() installs start(), which from then
 * on records each procedure with its stack size and the thread number it got.
 */
#include "StartLog.h"

#include "app/Splash.h"
#include "app/Main.h"
#include "core/Runtime.h"

namespace shelltest {

StartLog& StartLog::get()
{
    static StartLog log;
    return log;
}

void StartLog::reset(Outcome outcome)
{
    starts_.clear();
    outcome_ = outcome;
    zavo::setProcedureStarter(&StartLog::start);
}

int StartLog::count(void (*procedure)()) const
{
    int n = 0;
    for (const StartRecord& s : starts_)
        n += s.procedure == procedure;
    return n;
}

int StartLog::start(void (*procedure)(), std::size_t stackBytes)
{
    StartLog& log = get();
    int thread = 0;
    if (log.outcome_ == Outcome::Starts)
        thread = procedure == &SPLASH ? rt::start(procedure, stackBytes) : rt::start([] {}, stackBytes);
    // A failed start is recorded too, with thread 0.
    log.starts_.push_back({procedure, stackBytes, thread});
    return thread;
}

} // namespace shelltest
