#pragma once
// Logical threads with one baton.
//
// Every procedure started with rt::start runs on an OS thread of its own, but only the thread
// that holds the baton runs. A thread gives the baton up inside the runtime's waits (the event
// wait of Window::accept and the wait for a message box's answer) and takes it back before the
// wait returns, so procedures share the globals without locks. It also lets the baton go around
// a blocking call that touches nothing the others share (rt::WithoutBaton: printing's hand-off,
// a wait for another station's file lock, a server's answer), so those waits never freeze the
// windows.
//
//                            +--- WithoutBaton ---> BLOCKED ----+
//                            |   (lets the baton go)   | call returns,
//                            |                         v takes the baton back
//     STARTING --take baton--> RUNNING <------------------------+
//        ^                     |  ^  |
//     rt::start         return |  |  +--accept()/message()--> WAITING
//                              v  |                              |
//                        FINISHED +--- event posted / answer ----+
//                          |            (takes the baton back)
//                          v
//                        joined (by whoever next holds the baton)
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

// Lets the calling logical thread's baton go for the scope's lifetime, around one blocking
// call, and takes it back before the scope ends. Inside it the thread must touch nothing the
// other threads share: no window, no model, no record buffer, no global; only what is its own
// (its data file connection, a print job's thread) and what has locks of its own. Meanwhile the
// other threads run, and the thread counts as busy, not idle. On a front-end thread (which
// holds no baton of a logical thread) it does nothing.
class WithoutBaton {
public:
    WithoutBaton();
    ~WithoutBaton();
    WithoutBaton(const WithoutBaton&) = delete;
    WithoutBaton& operator=(const WithoutBaton&) = delete;

private:
    std::unique_lock<std::mutex>* lock_ = nullptr;
};

// Runs `call` with the baton let go (as WithoutBaton) and gives back what it returns.
template <typename Call>
decltype(auto) withoutBaton(Call&& call)
{
    WithoutBaton released;
    return call();
}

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
    // Logical threads whose OS thread has not been joined yet (finished ones are joined as soon
    // as another thread holds the baton).
    int unjoinedThreads() const { return static_cast<int>(threads_.size()); }

    // Ends every waiting logical thread (they unwind with rt::Terminated) and joins them;
    // numbering starts again at 1. `forget` runs under the baton once they are gone.
    void shutdown(const std::function<void()>& forget);

private:
    friend class Runtime;
    LogicalThreads() = default;
    friend class WithoutBaton;
    static void* run(void* start);
    void finished(LogicalThread& thread);
    void reapFinished(); // under the baton

    std::mutex baton_;
    std::vector<LogicalThread*> threads_;
    int nextThread_ = 1;
    bool terminating_ = false;
    std::condition_variable idleCv_;
};

} // namespace rt
