/*
 * Drives a program under the Qt front end from a test, on the thread that calls it. Control
 * alternates between Qt's event loop and the logical threads: each wait loop processes events for
 * a few milliseconds, then takes the baton to look at the model. The baton is held only in short
 * scopes, since the logical threads need it to make progress.
 */
#include "TestSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

#include "core/LogicalThreads.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "qt/QtFrontEnd.h"
#include "qt/WindowView.h"
#include "core/Runtime.h"

namespace rt::qt {

namespace {

// What keeps the program from settling, as a test failure tells it.
std::string unsettledState(bool syncPending)
{
    BatonGuard guard;
    const LogicalThreads& threads = runtime().threads();
    std::string seen = std::to_string(threads.liveThreads()) + " logical threads live, ";
    seen += threads.idle() ? "all waiting for an event" : "one still running or with an event to handle";
    seen += syncPending ? "; the widgets not yet showing the model" : "";
    seen += "; windows open:";
    for (const Window* w : runtime().windows().openWindows())
        seen += " " + w->structure() + " \"" + w->title() + "\"";
    return seen;
}

} // namespace

TestSession::TestSession() : frontEnd_(std::make_unique<QtFrontEnd>()) {}

// The runtime is reset while the front end still exists; events left over from both teardowns are
// processed last.
TestSession::~TestSession()
{
    runtime().reset();
    frontEnd_.reset();
    QCoreApplication::processEvents();
}

int TestSession::start(Procedure procedure)
{
    int number = 0;
    {
        // This scope must end before settle(), which locks the baton itself.
        BatonGuard guard;
        number = rt::start(std::move(procedure));
    }
    if (!settle())
        throw std::runtime_error("the procedure started did not settle: " + seen_);
    return number;
}

bool TestSession::settle(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    int quietRounds = 0;
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bool idle = false;
        {
            LogicalThreads& threads = runtime().threads();
            std::unique_lock<std::mutex> lock(threads.baton());
            idle = threads.waitIdle(lock, 5);
        }
        // Settled: nothing to do for two rounds running, so the widgets' own echoes are in too.
        quietRounds = idle && !frontEnd_->hasPendingSync() ? quietRounds + 1 : 0;
        if (quietRounds >= 2)
            return true;
    }
    seen_ = "after " + std::to_string(timeoutMs) + " ms " + unsettledState(frontEnd_->hasPendingSync());
    return false;
}

bool TestSession::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        {
            BatonGuard guard;
            if (condition())
                return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // A last look after the deadline, so the condition is tested at least once even with a timeout
    // of 0.
    BatonGuard guard;
    return condition();
}

QWidget* TestSession::window(std::string_view structure) const
{
    WindowView* v = frontEnd_->viewOf(structure);
    return v ? v->topLevel() : nullptr;
}

} // namespace rt::qt
