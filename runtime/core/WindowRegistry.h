#pragma once
// The windows of the run: their system handles, the open ones in the order they were opened
// (the last is on top) and the active one. Windows register themselves as they are built,
// opened, closed and destroyed; front ends and the platform calls look them up.

#include <utility>
#include <vector>

namespace rt {

class Window;

class WindowRegistry {
public:
    static WindowRegistry& get();

    const std::vector<Window*>& openWindows() const { return open_; }
    Window* activeWindow() const { return active_; }
    Window* byHandle(int handle) const;
    // True when `window` takes user input: it is the top window of its thread and the thread
    // waits for no message box.
    bool acceptsInput(const Window& window) const;
    // Makes `window` the active one (it is told by GainFocus).
    void activate(Window& window);

    // A new system handle (16-bit) that names `window`.
    int newHandle(Window& window);
    void opened(Window& window);
    void closed(Window& window);
    void destroyed(Window& window);
    // Forgets every window (the runtime's threads have ended).
    void clear();

private:
    WindowRegistry() = default;

    std::vector<Window*> open_;
    Window* active_ = nullptr;
    std::vector<std::pair<int, Window*>> handles_;
    int nextHandle_ = 0x100;
};

} // namespace rt
