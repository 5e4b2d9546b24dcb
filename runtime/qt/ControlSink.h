#pragma once
// What a control's widget may ask of the front end that shows it: to hand the user's input to
// its window, and to know how many rows its list shows. The front end gives each widget this
// reference (through its ControlLink) as it builds the window's view; no widget looks the front
// end up.

#include <functional>

namespace rt {
class Window;
}

namespace rt::qt {

// What the front end does with input that arrives while a sync is updating the widgets.
enum class WhileSyncing {
    Defer, // a real user action (an edit accepted as the focus left): deliver it after the sync
    Drop,  // an echo of the sync's own change (a programmatic activation or focus move)
};

class ControlSink {
public:
    // Hands user input to the window `handle`; nothing when it is gone.
    virtual void deliver(int handle, std::function<void(Window&)> action, WhileSyncing when) = 0;
    // Stores `rows` as the rows list `field` of window `handle` can show.
    virtual void reportRows(int handle, int field, int rows) = 0;

protected:
    ~ControlSink() = default;
};

} // namespace rt::qt
