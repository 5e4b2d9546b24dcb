/*
 * Runs procedures on native threads of which only the holder of one mutex, the baton, proceeds at
 * a time. A thread takes the baton in run() and keeps it until it finishes, sleeps in waitUntil()
 * or makes a blocking call under WithoutBaton; front-end threads take it through BatonGuard.
 * Thread states and the thread list are read and changed under the baton, which is what lets
 * idle() judge all threads at once. Shutdown makes the waits throw Terminated, so each stack
 * unwinds before its thread is joined.
 */
#include "LogicalThreads.h"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FrontEnd.h"
#include "Runtime.h"
#include "Transitions.h"

namespace rt {

struct LogicalThread {
    int number = 0;
    enum class State { Starting, Running, Waiting, Blocked, Finished } state = State::Starting;
    // The condition a waiting thread sleeps on, kept here so that idle() can test it from another
    // thread; empty outside a wait.
    std::function<bool()> ready;
    std::condition_variable cv;
    pthread_t native{};
};

namespace {
thread_local LogicalThread* tlThread = nullptr;
// Points to the lock on run()'s own stack, so that waits and WithoutBaton can release the very
// lock that run() took. Null on threads that are not logical ones.
thread_local std::unique_lock<std::mutex>* tlLock = nullptr;

struct StartContext {
    Procedure procedure;
    LogicalThread* thread;
};
} // namespace

int start(Procedure procedure, std::size_t stackBytes)
{
    return runtime().threads().start(std::move(procedure), stackBytes);
}

int thread() { return tlThread ? tlThread->number : 0; }

void* LogicalThreads::run(void* arg)
{
    std::unique_ptr<StartContext> ctx(static_cast<StartContext*>(arg));
    LogicalThreads& threads = runtime().threads();
    std::unique_lock<std::mutex> lock(threads.baton_); // take the baton before running
    tlThread = ctx->thread;
    tlLock = &lock;
    transition(ctx->thread->state, {LogicalThread::State::Starting}, LogicalThread::State::Running);
    try {
        ctx->procedure();
    } catch (const Terminated&) {
    } catch (const std::exception& e) {
        // The exception ends this thread alone; leaving the thread function with it would end the
        // whole process.
        std::fprintf(stderr, "zavodemo: thread %d ended by an exception: %s\n", ctx->thread->number, e.what());
    }
    tlThread = nullptr;
    tlLock = nullptr;
    threads.finished(*ctx->thread);
    return nullptr;
}

void LogicalThreads::finished(LogicalThread& thread)
{
    transition(thread.state, {LogicalThread::State::Running}, LogicalThread::State::Finished);
    reapFinished();
    if (thread.number == 1)
        if (FrontEnd* fe = frontEnd())
            fe->mainReturned();
    // Finished threads no longer count as busy, so waitIdle() has to look again.
    idleCv_.notify_all();
}

// A finished thread keeps its stack until it is joined. It set its state under the baton and
// then only lets the baton go and returns, so whoever holds the baton now joins it at once.
void LogicalThreads::reapFinished()
{
    if (terminating_)
        return; // shutdown joins them all
    const pthread_t self = pthread_self();
    std::erase_if(threads_, [self](LogicalThread* t) {
        // A thread cannot join itself. finished() runs on the ending thread, so its own record
        // stays until a later start, another thread's end or shutdown.
        if (t->state != LogicalThread::State::Finished || pthread_equal(t->native, self))
            return false;
        pthread_join(t->native, nullptr);
        delete t;
        return true;
    });
}

int LogicalThreads::start(Procedure procedure, std::size_t stackBytes)
{
    // Qt calls (painting pages, fonts) need far more than the 25000 bytes the procedures ask for.
    constexpr std::size_t minimumStack = 8u << 20;
    // Call with the baton held: the new thread then blocks at the top of run() until its handle is
    // stored and it is in the list.
    reapFinished();
    auto* thread = new LogicalThread;
    thread->number = nextThread_++;
    auto* ctx = new StartContext{std::move(procedure), thread};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max(stackBytes, minimumStack));
    const int rc = pthread_create(&thread->native, &attr, &LogicalThreads::run, ctx);
    pthread_attr_destroy(&attr);
    // Returns 0 for a failed creation; the number it was given is not used again.
    if (rc != 0) {
        delete ctx;
        delete thread;
        return 0;
    }
    threads_.push_back(thread);
    return thread->number;
}

namespace {
thread_local std::vector<HeldWhileRunning*> tlHeld;
} // namespace

HeldWhileRunning::HeldWhileRunning(std::function<void()> letGo) : letGo_(std::move(letGo)) { tlHeld.push_back(this); }

HeldWhileRunning::~HeldWhileRunning()
{
    tlHeld.erase(std::remove(tlHeld.begin(), tlHeld.end(), this), tlHeld.end());
}

void HeldWhileRunning::letGo()
{
    // Emptied before the call, so a second wait under the same object releases nothing again.
    if (auto release = std::exchange(letGo_, nullptr))
        release();
}

void LogicalThreads::waitUntil(const std::function<bool()>& ready)
{
    LogicalThread* self = tlThread;
    if (!self || !tlLock)
        throw std::logic_error("the runtime's waits belong to logical threads");
    for (HeldWhileRunning* held : std::vector<HeldWhileRunning*>(tlHeld))
        held->letGo();
    if (terminating_) {
        if (std::uncaught_exceptions() > 0)
            return; // unwinding already: give the caller its default and go on unwinding
        throw Terminated{};
    }
    assert(tlLock->owns_lock() && "a logical thread waits only while it holds the baton");
    self->ready = ready;
    transition(self->state, {LogicalThread::State::Running}, LogicalThread::State::Waiting);
    idleCv_.notify_all();
    // The condition is tested before sleeping, so one that already holds returns without letting
    // the baton go. Later, whoever makes it true must call notify() with this thread's number, or
    // the sleeper does not look again.
    self->cv.wait(*tlLock, [&] { return terminating_ || ready(); });
    transition(self->state, {LogicalThread::State::Waiting}, LogicalThread::State::Running);
    self->ready = nullptr;
    // A wait whose condition came true returns normally even during shutdown; the thread's next
    // wait throws.
    if (terminating_ && !ready() && std::uncaught_exceptions() == 0)
        throw Terminated{};
}

void LogicalThreads::notify(int number)
{
    for (LogicalThread* t : threads_)
        if (t->number == number)
            t->cv.notify_one();
}

// Starting, running and blocked threads count as busy, and so does a waiting one whose condition
// already holds, since it will go on once it gets the baton. With no threads the answer is true.
bool LogicalThreads::idle() const
{
    for (const LogicalThread* t : threads_) {
        if (t->state == LogicalThread::State::Finished)
            continue;
        if (t->state != LogicalThread::State::Waiting)
            return false;
        if (t->ready && t->ready())
            return false;
    }
    return true;
}

bool LogicalThreads::waitIdle(std::unique_lock<std::mutex>& lock, int timeoutMs)
{
    return idleCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return idle(); });
}

int LogicalThreads::liveThreads() const
{
    return static_cast<int>(std::count_if(threads_.begin(), threads_.end(), [](const LogicalThread* t) {
        return t->state != LogicalThread::State::Finished;
    }));
}

// Call from outside the logical threads and without the baton: it takes the baton itself and joins
// every thread. A thread that is computing is not interrupted; it ends at its next wait or when
// its procedure returns.
void LogicalThreads::shutdown(const std::function<void()>& forget)
{
    std::vector<LogicalThread*> threads;
    {
        std::unique_lock<std::mutex> lock(baton_);
        terminating_ = true;
        for (LogicalThread* t : threads_)
            t->cv.notify_all();
        threads = threads_;
    }
    // Joined with the baton free, because each thread needs it to wake and unwind.
    for (LogicalThread* t : threads)
        pthread_join(t->native, nullptr);
    std::unique_lock<std::mutex> lock(baton_);
    for (LogicalThread* t : threads)
        delete t;
    threads_.clear();
    if (forget)
        forget();
    terminating_ = false;
    // The next thread started is number 1 again, the one whose end is reported to the front end as
    // the main procedure's return.
    nextThread_ = 1;
}

// ---- the baton let go around a blocking call

WithoutBaton::WithoutBaton()
{
    LogicalThread* self = tlThread;
    // Does nothing when the baton is already let go, so in nested use only the outer object
    // unlocks and relocks.
    if (!self || !tlLock || !tlLock->owns_lock())
        return;
    lock_ = tlLock;
    // The state changes before the unlock, and back only after the relock, because others read it
    // under the baton.
    transition(self->state, {LogicalThread::State::Running}, LogicalThread::State::Blocked);
    lock_->unlock();
}

WithoutBaton::~WithoutBaton()
{
    if (!lock_)
        return;
    lock_->lock();
    transition(tlThread->state, {LogicalThread::State::Blocked}, LogicalThread::State::Running);
}

// ---- the baton for front ends

namespace {
// Guards held by this front-end thread; only the outermost one takes the baton.
thread_local int tlGuardDepth = 0;
} // namespace

BatonGuard::BatonGuard()
{
    // A std::mutex must not be locked twice by one thread, so inner guards only count. The count
    // knows nothing of the lock taken in run(), so a logical thread holding the baton must not
    // create a guard.
    if (tlGuardDepth++ == 0)
        lock_ = std::unique_lock<std::mutex>(runtime().threads().baton());
}

BatonGuard::~BatonGuard() { --tlGuardDepth; }

} // namespace rt
