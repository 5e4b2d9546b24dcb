#pragma once
// The runtime: logical threads with one baton, the open windows, timers, message boxes, the
// halt, and the front end that shows it all.
//
// Logical threads and the baton
// -----------------------------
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
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Window;
class FrontEnd;

// ---- logical threads
using Procedure = std::function<void()>;
// Starts `procedure` on a new logical thread; `stackBytes` is a minimum. Returns the thread
// number (1, 2, ...), or 0 when no thread could be started.
int start(Procedure procedure, std::size_t stackBytes = 25000);
// The calling logical thread's number; 0 on a front-end thread.
int thread();

// Thrown out of the runtime's waits when the runtime shuts down while procedures still wait;
// it unwinds the procedure (running its exit steps) and ends its thread quietly.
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

// ---- message boxes and the halt
struct MessageRequest {
    int id = 0;
    std::string text;
    std::string caption;
    std::string icon;      // rt::Stock::Question, rt::Stock::Exclamation or empty
    int buttons = 1;       // mask of rt::Button values
    int defaultButton = 0;
    int thread = 0;        // the logical thread that waits for the answer
    int answer = 0;
    bool answered = false;
};

// Shows a message box and waits (baton released) for the button pressed; other windows stay
// usable meanwhile. Returns the button's value (rt::Button).
int message(std::string_view text, std::string_view caption = "", std::string_view icon = "",
            int buttons = 1, int defaultButton = 0);
// Shows `text`, closes the data files (shutdown hooks) and ends the program with exit code 0.
[[noreturn]] void halt(std::string_view text);
// Registered work for the end of the program (closing data files).
void addShutdownHook(std::function<void()> hook);
void runShutdownHooks();

// ---- cursor
// The program-wide cursor: empty for the normal one, rt::Stock::WaitCursor for the hourglass.
void setCursor(std::string_view designator);
std::string cursor();

// ---- time
// Monotonic time in hundredths of a second (headless: the test's clock).
std::int64_t clock();

// ---- the runtime as the front ends see it
class Runtime {
public:
    struct ThreadRecord {
        int number = 0;
        enum class State { Starting, Running, Waiting, Finished } state = State::Starting;
        std::function<bool()> ready;
        std::condition_variable cv;
        unsigned long native = 0; // pthread_t
    };

    static Runtime& get();

    // Installs a front end; the front end stays installed until replaced. Not thread-safe:
    // call before any procedure runs.
    void install(FrontEnd* frontEnd);
    FrontEnd* frontEnd() const { return frontEnd_; }

    // Windows in the order they were opened (the last is on top).
    const std::vector<Window*>& openWindows() const { return open_; }
    Window* activeWindow() const { return active_; }
    Window* byHandle(int handle) const;
    // True when `window` takes user input: it is the top window of its thread and the thread
    // waits for no message box.
    bool acceptsInput(const Window& window) const;
    // Pending message boxes, oldest first.
    const std::vector<MessageRequest*>& messages() const { return messages_; }

    // Time: with a manual clock (tests) only advanceClock moves it.
    void useManualClock(bool manual);
    void advanceClock(std::int64_t centiseconds);
    std::int64_t now() const;
    // Posts Timer to every open window whose period has run out (no second one while the
    // first is still queued).
    void tickTimers();

    // True when every logical thread waits and none has anything to do.
    bool idle() const;
    // Blocks (holding `lock` on the baton) until idle or `timeoutMs` passes; false on timeout.
    bool waitIdle(std::unique_lock<std::mutex>& lock, int timeoutMs);
    int liveThreads() const;

    // Ends every waiting logical thread (they unwind with rt::Terminated) and joins them.
    void shutdownThreads();

    // Called when MAIN, the first procedure, returns.
    std::function<void()> onProgramEnd;

    // ---- internal, used by Window and the free functions above
    std::mutex& baton() { return baton_; }
    void waitUntil(const std::function<bool()>& ready);
    void notifyThread(int thread);
    void notifyIdleWaiters();
    int nextMessageId() { return nextMessageId_++; }
    void windowOpened(Window& window);
    void windowClosed(Window& window);
    void windowDestroyed(Window& window);
    void activate(Window& window);
    int newHandle();
    void registerHandle(int handle, Window* window);
    MessageRequest* pendingMessage(int thread) const;
    void addMessage(MessageRequest* request);
    void removeMessage(MessageRequest* request);
    ThreadRecord* current() const;
    bool terminating() const { return terminating_; }
    int startThread(Procedure procedure, std::size_t stackBytes);


private:
    Runtime() = default;
    FrontEnd* frontEnd_ = nullptr;
    std::mutex baton_;
    std::vector<Window*> open_;
    Window* active_ = nullptr;
    std::vector<MessageRequest*> messages_;
    std::vector<ThreadRecord*> threads_;
    std::vector<std::pair<int, Window*>> handles_;
    int nextHandle_ = 0x100;
    int nextThread_ = 1;
    int nextMessageId_ = 1;
    bool manualClock_ = false;
    std::int64_t manualNow_ = 0;
    bool terminating_ = false;
    std::condition_variable idleCv_;
    std::vector<std::function<void()>> shutdownHooks_;
    std::string cursor_;
    friend void addShutdownHook(std::function<void()>);
    friend void runShutdownHooks();
    friend void setCursor(std::string_view);
    friend std::string cursor();
};

} // namespace rt
