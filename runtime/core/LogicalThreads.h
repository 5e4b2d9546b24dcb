#pragma once
// Logical threads with one baton.
//
// Every procedure started with rt::start runs on an OS thread of its own, but only the thread
// that holds the baton runs. A thread gives the baton up only inside the runtime's waits (the
// event wait of Window::accept and the wait for a message box's answer) and takes it back
// before the wait returns, so procedures share the globals without locks.
//
//     STARTING --take baton--> RUNNING --accept()/message()--> WAITING
//        ^                       |  ^                              |
//     rt::start            return |  +--- event posted / answer ----+
//                                 v        (takes the baton back)
//                              FINISHED
//
// Front ends (the Qt thread, or a test acting as the user) are not logical threads: they take
// the baton briefly (rt::BatonGuard) to read the model or to post what the user did.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace rt {

using Procedure = std::function<void()>;
// Starts `procedure` on a new logical thread; `stackBytes` is a minimum. Returns the thread
// number (1, 2, ...), or 0 when no thread could be started.
int start(Procedure procedure, std::size_t stackBytes = 25000);
// The calling logical thread's number; 0 on a front-end thread.
int thread();

// Thrown out of the runtime's waits when the runtime shuts down while procedures still wait,
// and out of rt::halt: it unwinds the procedure (running its exit steps) and ends its thread
// quietly.
struct Terminated {};

// Holds the baton on a front-end thread for the guard's lifetime. Guards nest on one thread
// (only the outermost takes the baton), so a front end that keeps only window handles can
// look a window up and hand it user input (rt::input) under one hold, with no gap in which
// its procedure could destroy the window.
class BatonGuard {
public:
    BatonGuard();
    ~BatonGuard();
    BatonGuard(const BatonGuard&) = delete;
    BatonGuard& operator=(const BatonGuard&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

// Something the calling thread holds only while it runs, never while it waits (a read
// transaction on the data files, which would keep other stations from writing while a message
// box is up): `letGo` runs, once, when the thread is about to wait in one of the runtime's waits.
class HeldWhileRunning {
public:
    explicit HeldWhileRunning(std::function<void()> letGo);
    ~HeldWhileRunning();
    HeldWhileRunning(const HeldWhileRunning&) = delete;
    HeldWhileRunning& operator=(const HeldWhileRunning&) = delete;

    void letGo(); // now, if not done yet

private:
    std::function<void()> letGo_;
};

struct LogicalThread;

// Owned by the Runtime (rt::runtime().threads()).
class LogicalThreads {
public:
    std::mutex& baton() { return baton_; }

    int start(Procedure procedure, std::size_t stackBytes);
    // Waits on the calling logical thread, baton released, until `ready` holds (checked under
    // the baton whenever the thread is notified). Throws rt::Terminated when the threads are
    // ended meanwhile.
    void waitUntil(const std::function<bool()>& ready);
    // Wakes logical thread `thread` to check what it waits for.
    void notify(int thread);

    // True when every logical thread waits and none has anything to do.
    bool idle() const;
    // Blocks (holding `lock` on the baton) until idle or `timeoutMs` passes; false on timeout.
    bool waitIdle(std::unique_lock<std::mutex>& lock, int timeoutMs);
    int liveThreads() const;

    // Ends every waiting logical thread (they unwind with rt::Terminated) and joins them;
    // numbering starts again at 1. `forget` runs under the baton once they are gone.
    void shutdown(const std::function<void()>& forget);

private:
    friend class Runtime;
    LogicalThreads() = default;
    static void* run(void* start);
    void finished(LogicalThread& thread);

    std::mutex baton_;
    std::vector<LogicalThread*> threads_;
    int nextThread_ = 1;
    bool terminating_ = false;
    std::condition_variable idleCv_;
};

} // namespace rt
