#pragma once
// The Qt front end: shows the runtime's windows as Qt widgets and hands what the user does to
// rt::input, so the procedures see the same events as under the headless front end.
//
// Threads. FrontEnd callbacks come on procedure threads that hold the baton: they only note
// which window changed (by handle, never by pointer) and schedule one sync on the Qt thread.
// The sync takes the baton, looks each noted window up again (WindowRegistry::byHandle) and
// brings its widgets up to date; many changes between two syncs cost one sync. User input goes the
// other way through deliver(), which looks the window up and calls rt::input under one hold
// of the baton, so a window destroyed meanwhile simply gets nothing.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ControlSink.h"
#include "MessageBox.h"
#include "Resources.h"
#include "core/FrontEnd.h"

class QMainWindow;
class QTimer;
class QWidget;

namespace rt {
class Window;
}

namespace rt::qt {

class AfterTheFrame;
class StandardActions;
class WindowKeys;
class WindowView;

class QtFrontEnd : public QObject, public FrontEnd, public ControlSink {
    Q_OBJECT
public:
    // Installs itself as the runtime's front end. `quit` runs on the Qt thread when the program
    // must end (the first procedure returned, or a halt); without it the program's end is the
    // caller's business (a test).
    explicit QtFrontEnd(std::function<void()> quit = {});
    ~QtFrontEnd() override; // uninstalls itself

    // ---- Qt thread
    // Hands user input to the window `handle`; nothing when it is gone.
    void deliver(int handle, std::function<void(Window&)> action, WhileSyncing when = WhileSyncing::Defer) override;
    bool syncing() const { return syncing_; }
    // Applies every change the procedures made since the last sync.
    void syncNow();
    bool hasPendingSync() const;
    // The 10 ms heartbeat while some open window has a timer: due timers, and which windows
    // take input now. With no timer left it stops, so an idle program does not wake.
    void tick();
    // Which windows take input now (a message box answered lets its thread's windows work
    // again before the thread changes anything), and which one is active.
    void followInputStates();
    // Stores `rows` as the rows list `field` of window `handle` can show.
    void reportRows(int handle, int field, int rows) override;

    // Pixels per dialog unit of a window font (any thread): one value per font for the whole
    // run, so what a procedure measures before its window is shown is what the window shows.
    DialogUnits unitsOf(const Font& font);

    WindowView* view(int handle) const;
    // The newest view showing a window built from `structure`.
    WindowView* viewOf(std::string_view structure) const;
    QMainWindow* frame() const;
    void raiseFrame();

    // Set once a procedure ended the program after a halt.
    std::optional<int> haltCode() const;

    // ---- FrontEnd (procedure threads, baton held)
    void windowOpened(Window& window) override;
    void windowClosed(Window& window) override;
    void windowChanged(Window& window) override;
    void messageRequested(MessageRequest& request) override;
    void standardAction(Window& window, int action) override;
    void cursorChanged() override;
    void endProgram(int exitCode) override;
    void mainReturned() override;
    void modelChanged() override;

    // Ask the Qt thread to end the program (any thread).
    void requestQuit();

private:
    struct Pending {
        std::set<int> windows;
        std::vector<MessageCopy> messages;
        std::vector<int> actions; // standard actions
        std::optional<std::string> cursor;
    };

    void noteWindow(const Window& window);
    void schedule();
    void syncWindow(int handle);
    void followModel();
    void followTimers();
    QWidget* messageParent(int thread) const;
    QWidget* ownerOf(const Window& window) const;
    void perform(int action);
    void applyCursor(const std::string& designator);
    void runDeferred();

    std::function<void()> quit_;
    std::mutex unitsMutex_;
    std::map<std::tuple<std::string, int, int>, DialogUnits> units_;
    mutable std::mutex pendingMutex_;
    Pending pending_;
    bool scheduled_ = false;
    QTimer* ticker_ = nullptr; // a child of this

    bool syncing_ = false;
    std::vector<std::function<void()>> deferred_;
    std::map<int, std::unique_ptr<WindowView>> views_;
    int lastActive_ = 0;
    bool waitCursorShown_ = false;
    std::atomic<int> haltCode_{-1};
    std::unique_ptr<StandardActions> actions_;
    std::unique_ptr<WindowKeys> keys_;
    std::unique_ptr<AfterTheFrame> afterFrame_;
};

} // namespace rt::qt
