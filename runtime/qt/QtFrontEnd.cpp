#include "QtFrontEnd.h"

#include <algorithm>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QScopedValueRollback>
#include <QTimer>

#include "Accessibility.h"
#include "AfterTheFrame.h"
#include "ExtensionIcons.h"
#include "MessageBox.h"
#include "Ownership.h"
#include "StandardActions.h"
#include "WindowKeys.h"
#include "WindowView.h"
#include "core/Events.h"
#include "core/Model.h"
#include "core/Clock.h"
#include "core/Cursor.h"
#include "core/LogicalThreads.h"
#include "core/MessageBoxes.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "report/FontFallback.h"
#include "core/Runtime.h"

namespace rt::qt {

namespace {
// The window `handle` while it exists (under the baton).
Window* windowOf(int handle)
{
    Window* w = runtime().windows().byHandle(handle);
    return w && w->handle() == handle ? w : nullptr;
}
} // namespace

QtFrontEnd::QtFrontEnd(std::function<void()> quit)
    : quit_(std::move(quit)), ticker_(new QTimer(this)), actions_(std::make_unique<StandardActions>()),
      keys_(std::make_unique<WindowKeys>(*this)),
      afterFrame_(std::make_unique<AfterTheFrame>([this](const std::set<int>& held) {
          {
              std::lock_guard<std::mutex> lock(pendingMutex_);
              pending_.windows.insert(held.begin(), held.end());
          }
          schedule();
      }))
{
    // Due times come from the runtime's clock, so a tick seen late costs a timer no turn.
    ticker_->setInterval(10);
    connect(ticker_, &QTimer::timeout, this, &QtFrontEnd::tick);
    installAccessibility();
    installFontFallbacks();
    // Measured here, where the desktop's font is loaded already: the frame and every window
    // without a font of its own find their dialog units made, and the procedure opening them
    // need not load the font on its own thread while the frame waits for it.
    unitsOf(Font{});
    useExtensionIcons();
    BatonGuard guard;
    installFrontEnd(this);
}

QtFrontEnd::~QtFrontEnd()
{
    {
        BatonGuard guard;
        if (frontEnd() == this)
            installFrontEnd(nullptr);
    }
    keys_.reset();
    views_.clear();
    actions_.reset();
    if (waitCursorShown_)
        QApplication::restoreOverrideCursor();
}

// ---- FrontEnd callbacks: note what changed, never touch a widget here

void QtFrontEnd::noteWindow(const Window& window)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.windows.insert(window.handle());
    }
    schedule();
}

void QtFrontEnd::windowOpened(Window& window)
{
    // The procedure goes on measuring (an image's natural size) before the view exists.
    const DialogUnits units = unitsOf(window.font());
    WindowMeasure::setDialogUnits(window, units.x(), units.y());
    noteWindow(window);
}
void QtFrontEnd::windowClosed(Window& window) { noteWindow(window); }
void QtFrontEnd::windowChanged(Window& window) { noteWindow(window); }

void QtFrontEnd::messageRequested(MessageRequest& r)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.messages.push_back(MessageCopy{r.id, r.text, r.caption, r.icon, r.buttons, r.defaultButton, r.thread});
    }
    schedule();
}

void QtFrontEnd::standardAction(Window&, int action)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.actions.push_back(action);
    }
    schedule();
}

void QtFrontEnd::cursorChanged()
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.cursor = rt::cursor();
    }
    schedule();
}

void QtFrontEnd::endProgram(int exitCode)
{
    haltCode_ = exitCode;
    requestQuit();
    // This thread must never go on: it waits for good, giving the baton up so that the Qt
    // side can close down, and the process ends with the code runApplication returns.
    runtime().threads().waitUntil([] { return false; });
}

void QtFrontEnd::mainReturned() { requestQuit(); }

void QtFrontEnd::modelChanged() { schedule(); }

void QtFrontEnd::requestQuit()
{
    QMetaObject::invokeMethod(this, [this] {
        if (quit_)
            quit_();
    }, Qt::QueuedConnection);
}

std::optional<int> QtFrontEnd::haltCode() const
{
    const int code = haltCode_;
    return code >= 0 ? std::optional<int>(code) : std::nullopt;
}

void QtFrontEnd::schedule()
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        if (scheduled_)
            return;
        scheduled_ = true;
    }
    QMetaObject::invokeMethod(this, &QtFrontEnd::syncNow, Qt::QueuedConnection);
}

bool QtFrontEnd::hasPendingSync() const
{
    std::lock_guard<std::mutex> lock(pendingMutex_);
    return scheduled_ || afterFrame_->holding();
}

// ---- the Qt thread

void QtFrontEnd::deliver(int handle, std::function<void(Window&)> action, WhileSyncing when)
{
    if (haltCode())
        return;
    if (syncing_) {
        if (when == WhileSyncing::Defer)
            deferred_.push_back([this, handle, action = std::move(action)] { deliver(handle, action); });
        return;
    }
    BatonGuard guard;
    if (Window* w = windowOf(handle))
        action(*w);
}

void QtFrontEnd::runDeferred()
{
    std::vector<std::function<void()>> work;
    work.swap(deferred_);
    for (auto& w : work)
        w();
}

void QtFrontEnd::syncNow()
{
    Pending work;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        std::swap(work, pending_);
        scheduled_ = false;
    }
    if (haltCode())
        return;
    std::vector<std::pair<MessageCopy, QWidget*>> boxes;
    {
        const QScopedValueRollback<bool> updating(syncing_, true);
        BatonGuard guard;
        for (int handle : work.windows)
            syncWindow(handle);
        followModel();
        followTimers();
        for (const MessageCopy& m : work.messages)
            boxes.emplace_back(m, messageParent(m.thread));
    }
    for (const auto& [message, parent] : boxes)
        showMessageBox(message, parent);
    for (int action : work.actions)
        perform(action);
    if (work.cursor)
        applyCursor(*work.cursor);
    runDeferred();
}

void QtFrontEnd::syncWindow(int handle)
{
    Window* w = windowOf(handle);
    auto it = views_.find(handle);
    if (!w || !w->isOpen()) {
        if (it != views_.end())
            views_.erase(it);
        return;
    }
    if (it == views_.end()) {
        const bool isFrame = w->type() == WindowType::Frame;
        if (!isFrame && afterFrame_->holdsBack(handle))
            return;
        WindowView& made = *views_.emplace(handle, std::make_unique<WindowView>(*this, *w, frame(), ownerOf(*w))).first->second;
        if (isFrame && made.mainWindow())
            afterFrame_->frameShown(made.mainWindow()->windowHandle());
    } else
        it->second->sync(*w);
}

// Which windows take input, and which one is active, as the model has it now (under the baton).
void QtFrontEnd::followModel()
{
    const WindowRegistry& windows = runtime().windows();
    for (auto& [handle, view] : views_)
        if (Window* w = windowOf(handle))
            view->setAcceptsInput(windows.acceptsInput(*w));
    Window* active = windows.activeWindow();
    const int handle = active ? active->handle() : 0;
    WindowView* v = view(handle);
    // A window made active before its widgets exist (a sync under way as it opened, a tick, or
    // a view made only after the frame shows) is brought forward by the sync that makes them:
    // noted as shown now, it would be left behind the window that had the keyboard.
    if (active && !v)
        return;
    // A document stays in front while the model keeps it active, whatever Qt activated.
    if (handle == lastActive_ && !(v && v->subWindow() && !v->inFront()))
        return;
    lastActive_ = handle;
    if (v)
        v->bringForward();
}

// The heartbeat runs while an open window has a timer (under the baton).
void QtFrontEnd::followTimers()
{
    const std::vector<Window*>& open = runtime().windows().openWindows();
    const bool timed = std::any_of(open.begin(), open.end(), [](const Window* w) { return w->timer() > 0; });
    if (timed && !ticker_->isActive())
        ticker_->start();
    else if (!timed && ticker_->isActive())
        ticker_->stop();
}

void QtFrontEnd::tick()
{
    if (haltCode())
        return;
    const QScopedValueRollback<bool> updating(syncing_, true);
    BatonGuard guard;
    runtime().clock().tickTimers();
    followModel();
}

void QtFrontEnd::followInputStates()
{
    if (haltCode())
        return;
    const QScopedValueRollback<bool> updating(syncing_, true);
    BatonGuard guard;
    followModel();
}

void QtFrontEnd::reportRows(int handle, int field, int rows)
{
    BatonGuard guard;
    if (Window* w = windowOf(handle))
        if (Control* c = w->control(field))
            c->rows = rows;
}

DialogUnits QtFrontEnd::unitsOf(const Font& font)
{
    std::lock_guard<std::mutex> lock(unitsMutex_);
    const auto key = std::make_tuple(font.name, font.size, font.weight);
    auto it = units_.find(key);
    if (it == units_.end())
        it = units_.emplace(key, DialogUnits::of(windowFont(font))).first;
    return it->second;
}

WindowView* QtFrontEnd::view(int handle) const
{
    auto it = views_.find(handle);
    return it == views_.end() ? nullptr : it->second.get();
}

WindowView* QtFrontEnd::viewOf(std::string_view structure) const
{
    WindowView* newest = nullptr;
    for (const auto& [handle, view] : views_)
        if (view->structure() == structure && (!newest || handle > newest->handle()))
            newest = view.get();
    return newest;
}

QMainWindow* QtFrontEnd::frame() const
{
    for (const auto& [handle, view] : views_)
        if (view->type() == WindowType::Frame && view->mainWindow())
            return view->mainWindow();
    return nullptr;
}

void QtFrontEnd::raiseFrame()
{
    QMainWindow* main = frame();
    if (!main)
        return;
    if (main->isMinimized())
        main->showNormal();
    main->raise();
    main->activateWindow();
    raiseOwned(*main, true);
}

// An owned window opened over another of its thread (the relation form over the person form)
// belongs to that one; any other to the frame.
QWidget* QtFrontEnd::ownerOf(const Window& window) const
{
    const auto& open = runtime().windows().openWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (*it == &window || (*it)->ownerThread() != window.ownerThread())
            continue;
        WindowView* v = view((*it)->handle());
        return v && v->type() == WindowType::Window ? v->topLevel() : frame();
    }
    return frame();
}

// ---- message boxes

QWidget* QtFrontEnd::messageParent(int thread) const
{
    // Over the thread's top window, so the box shows where the user was working.
    const auto& open = runtime().windows().openWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->ownerThread() == thread)
            if (WindowView* v = view((*it)->handle()); v && v->type() == WindowType::Window)
                return v->topLevel();
    return frame();
}

// ---- standard actions

void QtFrontEnd::perform(int action)
{
    QMdiArea* documents = nullptr;
    for (const auto& [h, v] : views_)
        if (v->mdiArea())
            documents = v->mdiArea();
    actions_->perform(action, frame(), documents);
}

void QtFrontEnd::applyCursor(const std::string& designator)
{
    const bool wait = designator == Stock::WaitCursor;
    if (wait == waitCursorShown_)
        return;
    waitCursorShown_ = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace rt::qt
