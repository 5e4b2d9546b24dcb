#include "QtFrontEnd.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextBrowser>
#include <QUrl>

#include "Accessibility.h"
#include "WindowView.h"
#include "core/Events.h"
#include "core/Input.h"
#include "core/Model.h"
#include "core/Runtime.h"
#include "core/Window.h"
#include "report/Printing.h"

namespace rt::qt {

namespace {
QtFrontEnd* theFrontEnd = nullptr;

QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The window `handle` while it exists (under the baton).
Window* windowOf(int handle)
{
    Window* w = Runtime::get().byHandle(handle);
    return w && w->handle() == handle ? w : nullptr;
}

struct ButtonKind {
    int value;
    QMessageBox::StandardButton qt;
};
constexpr ButtonKind buttonKinds[] = {{Button::Ok, QMessageBox::Ok},
                                      {Button::Yes, QMessageBox::Yes},
                                      {Button::No, QMessageBox::No},
                                      {Button::Retry, QMessageBox::Retry},
                                      {Button::Cancel, QMessageBox::Cancel}};
} // namespace

QtFrontEnd::QtFrontEnd()
{
    theFrontEnd = this;
    installAccessibility();
    BatonGuard guard;
    Runtime::get().install(this);
}

QtFrontEnd::~QtFrontEnd()
{
    {
        BatonGuard guard;
        if (Runtime::get().frontEnd() == this)
            Runtime::get().install(nullptr);
    }
    views_.clear();
    delete help_.data();
    if (waitCursorShown_)
        QApplication::restoreOverrideCursor();
    theFrontEnd = nullptr;
}

QtFrontEnd* QtFrontEnd::instance() { return theFrontEnd; }

// ---- FrontEnd callbacks: note what changed, never touch a widget here

void QtFrontEnd::noteWindow(const Window& window)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.windows.insert(window.handle());
    }
    schedule();
}

void QtFrontEnd::windowOpened(Window& window) { noteWindow(window); }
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

void QtFrontEnd::standardAction(Window& window, int action)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        pending_.actions.emplace_back(window.handle(), action);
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
    Runtime::get().waitUntil([] { return false; });
}

void QtFrontEnd::requestQuit()
{
    QMetaObject::invokeMethod(this, [this] {
        if (onQuit)
            onQuit();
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
    return scheduled_;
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
        for (const MessageCopy& m : work.messages)
            boxes.emplace_back(m, messageParent(m.thread));
    }
    for (const auto& [message, parent] : boxes)
        showMessage(message, parent);
    for (const auto& [handle, action] : work.actions)
        perform(handle, action);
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
    if (it == views_.end())
        views_.emplace(handle, std::make_unique<WindowView>(*this, *w, frame()));
    else
        it->second->sync(*w);
}

// Which windows take input, and which one is active, as the model has it now (under the baton).
void QtFrontEnd::followModel()
{
    Runtime& rt = Runtime::get();
    for (auto& [handle, view] : views_)
        if (Window* w = windowOf(handle))
            view->setAcceptsInput(rt.acceptsInput(*w));
    Window* active = rt.activeWindow();
    const int handle = active ? active->handle() : 0;
    if (handle == lastActive_)
        return;
    lastActive_ = handle;
    if (WindowView* v = view(handle))
        v->bringForward();
}

void QtFrontEnd::tick()
{
    if (haltCode())
        return;
    const QScopedValueRollback<bool> updating(syncing_, true);
    BatonGuard guard;
    Runtime::get().tickTimers();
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
}

// ---- message boxes

QWidget* QtFrontEnd::messageParent(int thread) const
{
    // Over the thread's top window, so the box shows where the user was working.
    const auto& open = Runtime::get().openWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->ownerThread() == thread)
            if (WindowView* v = view((*it)->handle()); v && v->type() == WindowType::Window)
                return v->topLevel();
    return frame();
}

void QtFrontEnd::showMessage(const MessageCopy& m, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName("ZavoMessage");
    box->setWindowTitle(toQString(m.caption));
    box->setText(toQString(m.text));
    box->setIcon(m.icon == Stock::Question      ? QMessageBox::Question
                 : m.icon == Stock::Exclamation ? QMessageBox::Warning
                                                : QMessageBox::NoIcon);
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* only = nullptr;
    for (const ButtonKind& kind : buttonKinds) {
        if (!(m.buttons & kind.value))
            continue;
        QPushButton* b = box->addButton(kind.qt);
        b->setProperty("zavoValue", kind.value);
        only = b;
        if (kind.value == m.defaultButton)
            defaultButton = b;
        if (kind.value == Button::Cancel)
            cancel = b;
    }
    if (!only)
        only = box->addButton(QMessageBox::Ok), only->setProperty("zavoValue", Button::Ok);
    box->setDefaultButton(qobject_cast<QPushButton*>(defaultButton ? defaultButton : only));
    // Closing the box otherwise is Cancel when it offers one, else its default button.
    box->setEscapeButton(cancel ? cancel : defaultButton ? defaultButton : only);
    // Other windows stay usable while the box waits: the runtime disables only its thread's.
    box->setWindowModality(Qt::NonModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, box, id = m.id](QAbstractButton* b) {
        answerMessage(box, id, b->property("zavoValue").toInt());
    });
    box->show();
    box->raise();
    box->activateWindow();
}

void QtFrontEnd::answerMessage(QMessageBox* box, int id, int value)
{
    if (box->property("zavoAnswered").toBool())
        return;
    box->setProperty("zavoAnswered", true);
    input::answer(id, value);
}

// ---- standard actions

void QtFrontEnd::perform(int handle, int action)
{
    QMdiArea* mdi = nullptr;
    for (const auto& [h, v] : views_)
        if (v->mdiArea())
            mdi = v->mdiArea();
    switch (action) {
    case StdAction::Tile:
        if (mdi)
            mdi->tileSubWindows();
        break;
    case StdAction::Cascade:
        if (mdi)
            mdi->cascadeSubWindows();
        break;
    case StdAction::Arrange:
        arrangeIcons();
        break;
    case StdAction::HelpIndex:
        showHelp(":/help/index.html");
        break;
    case StdAction::HelpOnHelp:
        showHelp(":/help/howto.html");
        break;
    case StdAction::HelpSearch:
        showHelp(":/help/search.html");
        break;
    case StdAction::Cut:
    case StdAction::Copy:
    case StdAction::Paste:
        clipboard(action);
        break;
    case StdAction::PrintSetup:
        printSetup();
        break;
    default:
        Q_UNUSED(handle);
        break;
    }
}

void QtFrontEnd::clipboard(int action)
{
    QWidget* focused = QApplication::focusWidget();
    QLineEdit* edit = qobject_cast<QLineEdit*>(focused);
    if (!edit && qobject_cast<QComboBox*>(focused))
        edit = static_cast<QComboBox*>(focused)->lineEdit();
    if (!edit && qobject_cast<QAbstractSpinBox*>(focused))
        edit = focused->findChild<QLineEdit*>();
    if (!edit)
        return;
    // Cut and paste count as typing (textEdited), so the variable follows.
    if (action == StdAction::Cut)
        edit->cut();
    else if (action == StdAction::Copy)
        edit->copy();
    else
        edit->paste();
}

void QtFrontEnd::arrangeIcons()
{
    QMdiArea* mdi = nullptr;
    for (const auto& [h, v] : views_)
        if (v->mdiArea())
            mdi = v->mdiArea();
    if (!mdi)
        return;
    // Minimised windows in a row along the bottom of the work area, from the left.
    int x = 0;
    for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > mdi->viewport()->width())
            x = 0;
        sub->move(x, mdi->viewport()->height() - size.height());
        x += size.width();
    }
}

void QtFrontEnd::showHelp(const QString& page)
{
    if (!help_) {
        help_ = new QTextBrowser(frame());
        help_->setWindowFlag(Qt::Window);
        help_->setObjectName("ZavoHelp");
        help_->setWindowTitle("Help");
        help_->resize(560, 420);
        help_->setOpenExternalLinks(false);
    }
    if (QFile::exists(page))
        help_->setSource(QUrl("qrc" + page));
    else
        help_->setPlainText("Help is not available");
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void QtFrontEnd::printSetup()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    auto* dialog = new QPrintDialog(printer_.get(), frame());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("Print Setup");
    connect(dialog, &QDialog::accepted, this,
            [this] { rt::printing::setChosenPrinter(printer_->printerName().toStdString()); });
    dialog->open();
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
