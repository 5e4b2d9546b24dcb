#pragma once
// What a front end (Qt widgets, or the headless one of the tests) is told by the runtime.
// Every call comes from a logical thread that holds the baton: a front end records what it
// must do and does it later on its own thread; it never blocks here.

#include <string>

namespace rt {

class Window;
struct MessageRequest;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    virtual void windowOpened(Window& window) = 0;
    virtual void windowClosed(Window& window) = 0;
    // Some property of `window` or of one of its controls changed.
    virtual void windowChanged(Window& window) = 0;
    // A message box waits for its answer (given through rt::input::answer).
    virtual void messageRequested(MessageRequest& request) = 0;
    // A standard action that belongs to the front end: print set-up, clipboard, arranging
    // document windows, help.
    virtual void standardAction(Window& window, int action) = 0;
    virtual void cursorChanged() = 0;
    // Ends the program with `exitCode` after the halt message was shown and the files were
    // closed. Must not return to the caller (a front end that returns is taken as having
    // stopped the program's threads; the runtime then unwinds the calling one).
    virtual void endProgram(int exitCode) = 0;
    // MAIN, the first procedure, returned.
    virtual void mainReturned() {}
    // Something no single window's properties tell changed: the active window, which windows
    // take input (a message box answered), or a window's timer.
    virtual void modelChanged() {}
};

// The installed front end; nullptr when none is.
FrontEnd* frontEnd();
// Installs a front end; it stays installed until replaced. Not thread-safe: call before any
// procedure runs.
void installFrontEnd(FrontEnd* frontEnd);

} // namespace rt
