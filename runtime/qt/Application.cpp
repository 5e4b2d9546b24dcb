#include "Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "QtFrontEnd.h"
#include "TestSession.h"
#include "WindowView.h"

namespace rt::qt {

int runApplication(int argc, char** argv, Procedure mainProcedure)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the program ends when its first procedure returns
    auto frontEnd = std::make_unique<QtFrontEnd>();
    // exit(), not quit(): quit() first asks every window to close, and ours refuse (their close
    // box belongs to their procedure), which would cancel the end after a halt.
    frontEnd->onQuit = [] { QCoreApplication::exit(0); };
    LogicalThreads& threads = LogicalThreads::get();
    {
        BatonGuard guard;
        threads.onProgramEnd = [fe = frontEnd.get()] { fe->requestQuit(); };
        rt::start(std::move(mainProcedure));
    }
    QTimer timers;
    QObject::connect(&timers, &QTimer::timeout, frontEnd.get(), &QtFrontEnd::tick);
    timers.start(10);
    app.exec();
    timers.stop();

    const std::optional<int> halted = frontEnd->haltCode();
    {
        BatonGuard guard;
        threads.onProgramEnd = nullptr;
        installFrontEnd(nullptr);
    }
    // After a halt the halting thread waits for good and the files are closed already: the
    // other threads are left waiting rather than unwound a second time.
    if (!halted)
        shutdownThreads();
    frontEnd.reset();
    return halted.value_or(0);
}

void raiseFrame()
{
    if (QtFrontEnd* fe = QtFrontEnd::instance())
        fe->raiseFrame();
}

// ---- TestSession

TestSession::TestSession() : frontEnd_(std::make_unique<QtFrontEnd>()), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, frontEnd_.get(), &QtFrontEnd::tick);
    timer_->start(10);
}

TestSession::~TestSession()
{
    timer_->stop();
    {
        BatonGuard guard;
        installFrontEnd(nullptr);
    }
    shutdownThreads();
    frontEnd_.reset();
    QCoreApplication::processEvents();
}

int TestSession::start(Procedure procedure)
{
    int number = 0;
    {
        BatonGuard guard;
        number = rt::start(std::move(procedure));
    }
    settle();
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
            LogicalThreads& threads = LogicalThreads::get();
            std::unique_lock<std::mutex> lock(threads.baton());
            idle = threads.waitIdle(lock, 5);
        }
        // Settled: nothing to do for two rounds running, so the widgets' own echoes are in too.
        quietRounds = idle && !frontEnd_->hasPendingSync() ? quietRounds + 1 : 0;
        if (quietRounds > 0)
            frontEnd_->followInputStates();
        if (quietRounds >= 2)
            return true;
    }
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
    BatonGuard guard;
    return condition();
}

QWidget* TestSession::window(std::string_view structure) const
{
    WindowView* v = frontEnd_->viewOf(structure);
    return v ? v->topLevel() : nullptr;
}

} // namespace rt::qt
