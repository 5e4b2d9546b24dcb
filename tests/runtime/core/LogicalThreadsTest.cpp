// The logical threads' life: finished threads give back their stacks, and a thread that lets
// the baton go around a blocking call lets the others (and the front end) run meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <atomic>
#include <string>

#include "core/LogicalThreads.h"
#include "testing/Headless.h"
#include "core/Runtime.h"

using namespace rt;
using rt::testing::Headless;

namespace {

// The process's address space in KiB, as the kernel counts it.
long addressSpaceKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// Takes the baton as a front end does, within `deadline`; false if it could not.
bool takeBatonWithin(std::chrono::milliseconds deadline)
{
    std::mutex& baton = runtime().threads().baton();
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (baton.try_lock()) {
            baton.unlock();
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

} // namespace

TEST(Threads, FinishedThreadsGiveBackTheirStacks)
{
    Headless ui;
    // A few threads first: the allocator's arenas for threads (64 MiB of address space each)
    // are made by then, so what is measured is what the finished threads keep.
    for (int i = 0; i < 20; ++i)
        ui.start([] {});
    const long before = addressSpaceKiB();
    ASSERT_GT(before, 0);
    int ran = 0;
    for (int i = 0; i < 300; ++i)
        ui.start([&ran] { ++ran; });
    EXPECT_EQ(ran, 300);
    const long grownMiB = (addressSpaceKiB() - before) / 1024;
    EXPECT_LT(grownMiB, 64) << "300 finished threads hold " << grownMiB << " MiB of address space";
    BatonGuard guard;
    EXPECT_LE(runtime().threads().unjoinedThreads(), 1);
    EXPECT_EQ(runtime().threads().liveThreads(), 0);
}

TEST(Threads, WithoutBatonTheOthersRunAndTheThreadIsBusyUntilItTakesItBack)
{
    Headless ui;
    std::promise<void> letGo, callReturns;
    std::shared_future<void> returns = callReturns.get_future().share();
    std::atomic<bool> backWithBaton = false;
    bool otherRan = false;
    {
        BatonGuard guard;
        rt::start([&] {
            {
                WithoutBaton released;
                letGo.set_value();
                returns.wait(); // the blocking call
            }
            backWithBaton = true;
        });
    }
    ASSERT_EQ(letGo.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(takeBatonWithin(std::chrono::seconds(2))) << "the front end could not take the baton";
    {
        BatonGuard guard;
        EXPECT_FALSE(runtime().threads().idle()) << "a thread in a blocking call counts as idle";
        rt::start([&] { otherRan = true; });
    }
    {
        // Another logical thread runs to its end while the first is still blocked.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < until) {
            BatonGuard guard;
            seen = otherRan;
        }
        EXPECT_TRUE(seen);
        EXPECT_FALSE(backWithBaton);
    }
    callReturns.set_value();
    ui.settle();
    EXPECT_TRUE(backWithBaton);
    BatonGuard guard;
    EXPECT_EQ(runtime().threads().liveThreads(), 0);
}
