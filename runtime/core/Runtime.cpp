#include "Runtime.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "Events.h"
#include "FrontEnd.h"
#include "Window.h"

namespace rt {

namespace {
thread_local Runtime::ThreadRecord* tlRecord = nullptr;
thread_local std::unique_lock<std::mutex>* tlLock = nullptr;

// Unwinds a thread whose procedure ended the program with a halt.
struct Halted {};

struct StartContext {
    Procedure procedure;
    Runtime::ThreadRecord* record;
};

std::int64_t steadyCentiseconds()
{
    using namespace std::chrono;
    static const auto origin = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - origin).count() / 10;
}

void* threadMain(void* arg)
{
    std::unique_ptr<StartContext> ctx(static_cast<StartContext*>(arg));
    Runtime& rt = Runtime::get();
    std::unique_lock<std::mutex> lock(rt.baton()); // take the baton before running
    tlRecord = ctx->record;
    tlLock = &lock;
    ctx->record->state = Runtime::ThreadRecord::State::Running;
    try {
        ctx->procedure();
    } catch (const Terminated&) {
    } catch (const Halted&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zavodemo: thread %d ended by an exception: %s\n", ctx->record->number, e.what());
    }
    ctx->record->state = Runtime::ThreadRecord::State::Finished;
    const bool wasMain = ctx->record->number == 1;
    tlRecord = nullptr;
    tlLock = nullptr;
    if (wasMain && rt.onProgramEnd)
        rt.onProgramEnd();
    rt.notifyIdleWaiters();
    return nullptr;
}
} // namespace

Runtime& Runtime::get()
{
    static Runtime* instance = new Runtime; // never destroyed: threads may outlive main()
    return *instance;
}

void Runtime::install(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }

// ---- threads

int start(Procedure procedure, std::size_t stackBytes)
{
    return Runtime::get().startThread(std::move(procedure), stackBytes);
}

int thread() { return tlRecord ? tlRecord->number : 0; }

Runtime::ThreadRecord* Runtime::current() const { return tlRecord; }

int Runtime::startThread(Procedure procedure, std::size_t stackBytes)
{
    // Qt calls (painting pages, fonts) need far more than the 25000 bytes the procedures ask for.
    constexpr std::size_t minimumStack = 8u << 20;
    auto* record = new ThreadRecord;
    record->number = nextThread_++;
    auto* ctx = new StartContext{std::move(procedure), record};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max(stackBytes, minimumStack));
    pthread_t native;
    const int rc = pthread_create(&native, &attr, &threadMain, ctx);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete ctx;
        delete record;
        return 0;
    }
    record->native = static_cast<unsigned long>(native);
    threads_.push_back(record);
    return record->number;
}

void Runtime::waitUntil(const std::function<bool()>& ready)
{
    ThreadRecord* rec = tlRecord;
    if (!rec || !tlLock)
        throw std::logic_error("the runtime's waits belong to logical threads");
    if (terminating_) {
        if (std::uncaught_exceptions() > 0)
            return; // unwinding already: give the caller its default and go on unwinding
        throw Terminated{};
    }
    rec->ready = ready;
    rec->state = ThreadRecord::State::Waiting;
    idleCv_.notify_all();
    rec->cv.wait(*tlLock, [&] { return terminating_ || ready(); });
    rec->state = ThreadRecord::State::Running;
    rec->ready = nullptr;
    if (terminating_ && !ready() && std::uncaught_exceptions() == 0)
        throw Terminated{};
}

void Runtime::notifyThread(int number)
{
    for (ThreadRecord* t : threads_)
        if (t->number == number)
            t->cv.notify_one();
}

void Runtime::notifyIdleWaiters() { idleCv_.notify_all(); }

bool Runtime::idle() const
{
    for (const ThreadRecord* t : threads_) {
        if (t->state == ThreadRecord::State::Finished)
            continue;
        if (t->state != ThreadRecord::State::Waiting)
            return false;
        if (t->ready && t->ready())
            return false;
    }
    return true;
}

bool Runtime::waitIdle(std::unique_lock<std::mutex>& lock, int timeoutMs)
{
    return idleCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return idle(); });
}

int Runtime::liveThreads() const
{
    return static_cast<int>(std::count_if(threads_.begin(), threads_.end(), [](const ThreadRecord* t) {
        return t->state != ThreadRecord::State::Finished;
    }));
}

void Runtime::shutdownThreads()
{
    std::vector<ThreadRecord*> records;
    {
        std::unique_lock<std::mutex> lock(baton_);
        terminating_ = true;
        for (ThreadRecord* t : threads_)
            t->cv.notify_all();
        records = threads_;
    }
    for (ThreadRecord* t : records)
        pthread_join(static_cast<pthread_t>(t->native), nullptr);
    std::unique_lock<std::mutex> lock(baton_);
    for (ThreadRecord* t : records)
        delete t;
    threads_.clear();
    open_.clear();
    active_ = nullptr;
    messages_.clear();
    handles_.clear();
    terminating_ = false;
    nextThread_ = 1;
    cursor_.clear();
}

// ---- baton for front ends

namespace {
// Guards held by this front-end thread; only the outermost one takes the baton.
thread_local int tlGuardDepth = 0;
} // namespace

BatonGuard::BatonGuard()
{
    if (tlGuardDepth++ == 0)
        lock_ = std::unique_lock<std::mutex>(Runtime::get().baton());
}

BatonGuard::~BatonGuard() { --tlGuardDepth; }

// ---- windows

void Runtime::windowOpened(Window& window)
{
    open_.push_back(&window);
    active_ = &window;
    window.nextTimerDue = now() + window.timer();
    if (frontEnd_)
        frontEnd_->windowOpened(window);
}

void Runtime::windowClosed(Window& window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), &window), open_.end());
    if (frontEnd_)
        frontEnd_->windowClosed(window);
    if (active_ != &window)
        return;
    active_ = nullptr;
    // The thread's previous window comes back to the top; otherwise the newest window.
    Window* next = nullptr;
    for (auto it = open_.rbegin(); it != open_.rend() && !next; ++it)
        if ((*it)->ownerThread() == window.ownerThread())
            next = *it;
    if (!next && !open_.empty())
        next = open_.back();
    if (next)
        activate(*next);
}

void Runtime::windowDestroyed(Window& window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), &window), open_.end());
    if (active_ == &window)
        active_ = nullptr;
    handles_.erase(std::remove_if(handles_.begin(), handles_.end(),
                                  [&](const auto& h) { return h.second == &window; }),
                   handles_.end());
}

void Runtime::activate(Window& window)
{
    if (active_ == &window || !window.isOpen())
        return;
    active_ = &window;
    window.post(Event::GainFocus);
}

bool Runtime::acceptsInput(const Window& window) const
{
    if (!window.isOpen() || pendingMessage(window.ownerThread()))
        return false;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if ((*it)->ownerThread() == window.ownerThread())
            return *it == &window;
    return false;
}

int Runtime::newHandle()
{
    nextHandle_ = nextHandle_ >= 0x7FF0 ? 0x100 : nextHandle_ + 1;
    return nextHandle_;
}

void Runtime::registerHandle(int handle, Window* window) { handles_.emplace_back(handle, window); }

Window* Runtime::byHandle(int handle) const
{
    for (const auto& [h, w] : handles_)
        if (h == handle)
            return w;
    return nullptr;
}

// ---- message boxes

MessageRequest* Runtime::pendingMessage(int thread) const
{
    for (MessageRequest* m : messages_)
        if (m->thread == thread)
            return m;
    return nullptr;
}

void Runtime::addMessage(MessageRequest* request) { messages_.push_back(request); }

void Runtime::removeMessage(MessageRequest* request)
{
    messages_.erase(std::remove(messages_.begin(), messages_.end(), request), messages_.end());
}

int message(std::string_view text, std::string_view caption, std::string_view icon, int buttons, int defaultButton)
{
    Runtime& rt = Runtime::get();
    MessageRequest request;
    request.id = rt.nextMessageId();
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons ? buttons : Button::Ok;
    request.defaultButton = defaultButton;
    request.thread = thread();
    rt.addMessage(&request);
    struct Remove {
        Runtime& rt;
        MessageRequest* r;
        ~Remove() { rt.removeMessage(r); }
    } remove{rt, &request};
    if (rt.frontEnd())
        rt.frontEnd()->messageRequested(request);
    rt.waitUntil([&request] { return request.answered; });
    return request.answer;
}

void halt(std::string_view text)
{
    Runtime& rt = Runtime::get();
    message(text, "ZAVO Printing Support Tools Demo", Stock::Exclamation, Button::Ok, Button::Ok);
    runShutdownHooks();
    if (rt.frontEnd())
        rt.frontEnd()->endProgram(0);
    throw Halted{};
}

void addShutdownHook(std::function<void()> hook) { Runtime::get().shutdownHooks_.push_back(std::move(hook)); }

void runShutdownHooks()
{
    for (auto& hook : Runtime::get().shutdownHooks_)
        hook();
}

// ---- cursor

void setCursor(std::string_view designator)
{
    Runtime& rt = Runtime::get();
    if (rt.cursor_ == designator)
        return;
    rt.cursor_ = designator;
    if (rt.frontEnd())
        rt.frontEnd()->cursorChanged();
}

std::string cursor() { return Runtime::get().cursor_; }

// ---- time

std::int64_t clock() { return Runtime::get().now(); }

void Runtime::useManualClock(bool manual)
{
    manualClock_ = manual;
    manualNow_ = 0;
}

void Runtime::advanceClock(std::int64_t centiseconds) { manualNow_ += centiseconds; }

std::int64_t Runtime::now() const { return manualClock_ ? manualNow_ : steadyCentiseconds(); }

void Runtime::tickTimers()
{
    const std::int64_t t = now();
    for (Window* w : open_) {
        if (w->timer() <= 0 || t < w->nextTimerDue)
            continue;
        w->nextTimerDue = t + w->timer();
        if (!w->hasPending(Event::Timer))
            w->post(Event::Timer);
    }
}

} // namespace rt
