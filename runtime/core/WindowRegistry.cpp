/*
 * Keeps plain pointers to the windows and decides which is active, which takes input and in what
 * order they close with the frame. Window reports its own opening, closing and destruction here,
 * and the registry answers by posting events back to windows and telling the front end. Closing
 * the frame runs over several events: closeOthersFirst() starts it, closed() carries it on, and
 * closeRefused() ends it.
 */
#include "WindowRegistry.h"

#include <algorithm>
#include <utility>

#include "Events.h"
#include "FrontEnd.h"
#include "MessageBoxes.h"
#include "Window.h"
#include "Runtime.h"

namespace rt {

void WindowRegistry::opened(Window& window)
{
    open_.push_back(&window);
    // Set directly rather than by activate(), so a newly opened window gets no GainFocus.
    active_ = &window;
    if (FrontEnd* fe = frontEnd())
        fe->windowOpened(window);
}

void WindowRegistry::closed(Window& window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), &window), open_.end());
    askedToClose_.erase(std::remove(askedToClose_.begin(), askedToClose_.end(), &window), askedToClose_.end());
    if (FrontEnd* fe = frontEnd())
        fe->windowClosed(window);
    if (closingFrame_ == &window)
        closingFrame_ = nullptr;
    if (closingFrame_) {
        if (open_.size() == 1 && open_.front() == closingFrame_) {
            // Cleared before posting, so that the attempt is over when the frame handles its
            // CloseWindow and finds no other window open.
            Window* frame = std::exchange(closingFrame_, nullptr);
            frame->post(Event::CloseWindow);
        } else {
            askTopWindowsToClose();
        }
    }
    // If another window is active, perhaps one just asked to close, it stays so.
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

bool WindowRegistry::closeOthersFirst(Window& frame)
{
    if (std::none_of(open_.begin(), open_.end(), [&](const Window* w) { return w != &frame; }))
        return false;
    closingFrame_ = &frame;
    askTopWindowsToClose();
    return true;
}

void WindowRegistry::askTopWindowsToClose()
{
    // One question at a time, over the window it is about.
    if (!askedToClose_.empty())
        return;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        Window* w = *it;
        // Only the newest window of a thread can be asked: if a thread opened B and then C, C is
        // asked first and B after C has gone.
        const bool top = std::find_if(open_.rbegin(), open_.rend(), [w](const Window* o) {
                             return o->ownerThread() == w->ownerThread();
                         }) == it;
        if (w == closingFrame_ || !top)
            continue;
        askedToClose_.push_back(w);
        activate(*w);
        w->post(Event::CloseWindow);
        return;
    }
}

void WindowRegistry::closeRefused(const Window& window)
{
    // Only the window that was asked can end the attempt; a refusal by another one is ignored.
    if (!closingFrame_ || std::find(askedToClose_.begin(), askedToClose_.end(), &window) == askedToClose_.end())
        return;
    closingFrame_ = nullptr;
    askedToClose_.clear();
}

void WindowRegistry::destroyed(Window& window)
{
    open_.erase(std::remove(open_.begin(), open_.end(), &window), open_.end());
    if (active_ == &window)
        active_ = nullptr;
    // Removes the client handle as well as the window's own, so byHandle() cannot return a
    // destroyed window.
    handles_.erase(std::remove_if(handles_.begin(), handles_.end(),
                                  [&](const auto& h) { return h.second == &window; }),
                   handles_.end());
}

void WindowRegistry::clear()
{
    open_.clear();
    closingFrame_ = nullptr;
    askedToClose_.clear();
    active_ = nullptr;
    handles_.clear();
}

// The order of open_ stays as it is, so activating a window does not make it the top one of its
// thread.
void WindowRegistry::activate(Window& window)
{
    if (active_ == &window || !window.isOpen())
        return;
    active_ = &window;
    window.post(Event::GainFocus);
    if (FrontEnd* fe = frontEnd())
        fe->modelChanged();
}

// The active window plays no part here, so windows of different threads can take input at the same
// time.
bool WindowRegistry::acceptsInput(const Window& window) const
{
    return window.isOpen() && !runtime().messageBoxes().pendingFor(window.ownerThread()) &&
           topWindowOf(window) == &window;
}

Window* WindowRegistry::topWindowOf(const Window& window) const
{
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if ((*it)->ownerThread() == window.ownerThread())
            return *it;
    return nullptr;
}

int WindowRegistry::newHandle(Window& window)
{
    // The first handle is 0x101; after 0x7FF0 the count goes back to 0x100. 0 is never given out,
    // so it can mean no handle.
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
