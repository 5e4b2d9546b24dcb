// The cost of the baton: the front end posts an event to a procedure that waits in its event
// loop and waits until the procedure waits again. Beside it, the bare equivalent in the same
// run: a ping-pong of two threads over one mutex and two condition variables.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Events.h"
#include "core/Runtime.h"
#include "core/Window.h"

namespace {
constexpr int OK = 1;

void BM_EventRoundTripToWaitingProcedure(benchmark::State& state)
{
    rt::LogicalThreads& threads = rt::runtime().threads();
    rt::Window* window = nullptr;
    long handled = 0;
    {
        rt::BatonGuard guard;
        rt::start([&] {
            auto w = rt::Window::build("BENCH$bench", "BENCH$WINDOW");
            w->open();
            window = w.get();
            while (w->accept())
                handled += w->event() == rt::Event::Accepted;
        });
    }
    {
        std::unique_lock<std::mutex> lock(threads.baton());
        threads.waitIdle(lock, 5000);
    }
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(threads.baton());
        window->post(rt::Event::Accepted, OK);
        if (!threads.waitIdle(lock, 5000)) {
            state.SkipWithError("the procedure did not wait again");
            break;
        }
    }
    {
        rt::BatonGuard guard;
        window->post(rt::Event::CloseWindow);
    }
    rt::shutdownThreads();
    if (handled != static_cast<long>(state.iterations()))
        state.SkipWithError("events were lost");
}
BENCHMARK(BM_EventRoundTripToWaitingProcedure)->UseRealTime();

void BM_BareConditionVariablePingPong(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable toWorker, toMain;
    bool workerTurn = false;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            toWorker.wait(lock, [&] { return workerTurn || stop; });
            if (stop)
                return;
            workerTurn = false;
            toMain.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        workerTurn = true;
        toWorker.notify_one();
        toMain.wait(lock, [&] { return !workerTurn; });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    toWorker.notify_one();
    worker.join();
}
BENCHMARK(BM_BareConditionVariablePingPong)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
