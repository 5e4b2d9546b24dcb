#pragma once
// The windows of the run: their system handles, the open ones in the order they were opened
// (the last is on top) and the active one. Windows register themselves as they are built,
// opened, closed and destroyed; front ends and the platform calls look them up.

#include <utility>
#include <vector>

namespace rt {

class Window;

// Owned by the Runtime (rt::runtime().windows()).
class WindowRegistry {
public:
    const std::vector<Window*>& openWindows() const { return open_; }
    Window* activeWindow() const { return active_; }
    Window* byHandle(int handle) const;
    // True when `window` takes user input: it is the top window of its thread and the thread
    // waits for no message box.
    bool acceptsInput(const Window& window) const;
    // The newest open window of `window`'s thread: the one of them that takes its input.
    Window* topWindowOf(const Window& window) const;
    // Makes `window` the active one (it is told by GainFocus).
    void activate(Window& window);

    // A new system handle (16-bit) that names `window`.
    int newHandle(Window& window);
    void opened(Window& window);
    void closed(Window& window);
    void destroyed(Window& window);
    // Forgets every window (the runtime's threads have ended).
    void clear();

    // Closing the frame closes the other windows first, each as its close box would (a form
    // with unsaved typing asks its question): one at a time, the newest top window of a thread
    // is made active and asked, the next once it has gone, and the frame closes when it is the
    // last. A window that refuses to close ends the attempt, and the program runs on.
    // Returns false when no other window is open (the frame may close now).
    bool closeOthersFirst(Window& frame);
    // `window` kept itself open on a close event and waits for the user again.
    void closeRefused(const Window& window);

private:
    friend class Runtime;
    WindowRegistry() = default;

    void askTopWindowsToClose();

    std::vector<Window*> open_;
    Window* active_ = nullptr;
    Window* closingFrame_ = nullptr; // waits for the other windows to close
    std::vector<const Window*> askedToClose_;
    std::vector<std::pair<int, Window*>> handles_;
    int nextHandle_ = 0x100;
};

} // namespace rt
