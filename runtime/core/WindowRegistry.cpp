#include "WindowRegistry.h"

#include <algorithm>

#include "Events.h"
#include "FrontEnd.h"
#include "MessageBoxes.h"
#include "Window.h"

namespace rt {

WindowRegistry& WindowRegistry::get()
{
    static WindowRegistry* instance = new WindowRegistry; // never destroyed: threads may outlive main()
    return *instance;
}

void WindowRegistry::opened(Window& window)
{
    open_.push_back(&window);
    active_ = &window;
    if (FrontEnd* fe = frontEnd())
        fe->windowOpened(window);
}

void WindowRegistry::closed(Window& window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), &window), open_.end());
    if (FrontEnd* fe = frontEnd())
        fe->windowClosed(window);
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

void WindowRegistry::destroyed(Window& window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), &window), open_.end());
    if (active_ == &window)
        active_ = nullptr;
    handles_.erase(std::remove_if(handles_.begin(), handles_.end(),
                                  [&](const auto& h) { return h.second == &window; }),
                   handles_.end());
}

void WindowRegistry::clear()
{
    open_.clear();
    active_ = nullptr;
    handles_.clear();
}

void WindowRegistry::activate(Window& window)
{
    if (active_ == &window || !window.isOpen())
        return;
    active_ = &window;
    window.post(Event::GainFocus);
}

bool WindowRegistry::acceptsInput(const Window& window) const
{
    if (!window.isOpen() || MessageBoxes::get().pendingFor(window.ownerThread()))
        return false;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if ((*it)->ownerThread() == window.ownerThread())
            return *it == &window;
    return false;
}

int WindowRegistry::newHandle(Window& window)
{
    nextHandle_ = nextHandle_ >= 0x7FF0 ? 0x100 : nextHandle_ + 1;
    handles_.emplace_back(nextHandle_, &window);
    return nextHandle_;
}

Window* WindowRegistry::byHandle(int handle) const
{
    for (const auto& [h, w] : handles_)
        if (h == handle)
            return w;
    return nullptr;
}

} // namespace rt
