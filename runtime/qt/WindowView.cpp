#include "WindowView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "Accessibility.h"
#include "Arrangement.h"
#include "Controls.h"
#include "MenuBar.h"
#include "Ownership.h"
#include "QtFrontEnd.h"
#include "StatusBar.h"
#include "Text.h"
#include "core/Focus.h"
#include "core/Input.h"
#include "core/Platform.h"
#include "core/Window.h"
#include "core/WindowRegistry.h"
#include "core/Runtime.h"

namespace rt::qt {

namespace {

// The window's own widgets tell the view about the close box and activation.
class FrameWindow : public QMainWindow {
public:
    explicit FrameWindow(WindowView& view) : view_(view) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore(); // the procedure closes the window
        view_.onCloseBox();
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            raiseOwned(*this, false); // a click on the frame leaves its forms and boxes above it
            view_.onActivated();
        }
        QMainWindow::changeEvent(event);
    }
    bool event(QEvent* event) override
    {
        // Help texts of menus and items go to the first zone, not over the whole bar.
        if (event->type() == QEvent::StatusTip) {
            view_.showHelpText(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        return QMainWindow::event(event);
    }

private:
    WindowView& view_;
};

class DocumentWindow : public QMdiSubWindow {
public:
    explicit DocumentWindow(WindowView& view) : view_(view) { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        view_.onCloseBox();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QMdiSubWindow::resizeEvent(event);
        noteNormalSize(*this);
    }

private:
    WindowView& view_;
};

class OwnedWindow : public QWidget {
public:
    OwnedWindow(WindowView& view, QWidget* owner, Qt::WindowFlags kind) : QWidget(owner, kind), view_(view) {}

    // A one-pixel line round the window, for one without a caption bar (the splash). Drawn here
    // rather than by a style sheet: the first style sheet of a run costs the start milliseconds.
    void setBorder(bool border) { border_ = border; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!border_)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        view_.onCloseBox();
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            view_.onActivated();
        QWidget::changeEvent(event);
    }

private:
    WindowView& view_;
    bool border_ = false;
};
} // namespace

WindowView::WindowView(QtFrontEnd& frontEnd, Window& window, QMainWindow* frame, QWidget* owner)
    : frontEnd_(frontEnd), handle_(window.handle()), structure_(window.structure()), type_(window.type()),
      font_(windowFont(window.font()))
{
    units_ = frontEnd.unitsOf(window.font());
    // The procedures measure in dialog units of this window's font.
    WindowMeasure::setDialogUnits(window, units_.x(), units_.y());
    buildContainer(window, frame);
    describeForReaders(window, top_, [this](int field) { return controlWidget(field); });
    sync(window);
    placeWindow(window, frame);
    // The frame keeps its stated position and size as its normal geometry but starts
    // maximised, so the document windows it holds (wider than the frame) fit inside it.
    if (type_ == WindowType::Frame)
        top_->showMaximized();
    else {
        if (type_ == WindowType::Window)
            ownBy(*top_, owner ? owner : frame);
        top_->show();
    }
    if (QMdiSubWindow* sub = subWindow()) {
        sub->showNormal();
        noteNormalSize(*sub); // the size it opened with is the one Cascade gives back
    }
}

WindowView::~WindowView()
{
    // Owned windows and subwindows may already be gone with their frame.
    delete top_.data();
}

// ---- building

void WindowView::buildContainer(Window& window, QMainWindow* frame)
{
    if (type_ == WindowType::Frame) {
        buildFrame(window);
    } else {
        buildBody(window);
        if (type_ == WindowType::Document && frame && qobject_cast<QMdiArea*>(frame->centralWidget())) {
            auto* sub = new DocumentWindow(*this);
            sub->setWidget(body_);
            qobject_cast<QMdiArea*>(frame->centralWidget())->addSubWindow(sub);
            top_ = sub;
        } else {
            // A window without a title (the splash) has no caption bar either: only a border.
            const bool splash = window.title().empty();
            auto* owned = new OwnedWindow(*this, frame, splash ? Qt::SplashScreen | Qt::FramelessWindowHint : Qt::Dialog);
            owned->setBorder(splash);
            auto* layout = new QVBoxLayout(owned);
            const int border = splash ? 1 : 0;
            layout->setContentsMargins(border, border, border, border);
            layout->addWidget(body_);
            top_ = owned;
        }
    }
    top_->setObjectName(toQString(structure_));
    top_->setProperty("zavoView", QVariant::fromValue(this));
    top_->setFont(font_);
    top_->setWindowTitle(toQString(window.title()));
    if (const QIcon icon = iconFor(window.icon()); !icon.isNull())
        top_->setWindowIcon(icon);
    else if (frame)
        top_->setWindowIcon(frame->windowIcon()); // a window without an icon shows the program's
}

void WindowView::buildFrame(Window& window)
{
    auto* main = new FrameWindow(*this);
    top_ = main;
    mdi_ = new QMdiArea(main);
    mdi_->setObjectName(win::ClientAreaClass);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    main->setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &WindowView::onSubWindowActivated);
    menuBar_ = new MenuBar(*main, mdi_, [this](int field) {
        frontEnd_.deliver(handle_, [field](Window& w) { input::chooseMenu(w, field); });
    }, [this](QMdiSubWindow* sub) { chooseDocument(sub); });
    menuBar_->build(window.menu());
    statusBar_ = std::make_unique<StatusBar>(*main, window, units_);
}

void WindowView::buildBody(Window& window)
{
    body_ = new QWidget;
    body_->setFont(font_);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto& controls = window.controls();
    if (std::any_of(controls.begin(), controls.end(), [](const Control& c) { return c.toolbar; })) {
        toolbar_ = new QFrame(body_);
        toolbar_->setObjectName("ZavoToolBar");
        static_cast<QFrame*>(toolbar_)->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        toolbar_->setAutoFillBackground(true);
        toolbar_->setBackgroundRole(QPalette::Button);
        layout->addWidget(toolbar_);
    }
    content_ = new QWidget;
    content_->setObjectName("ZavoContent");
    if (!window.hasScrollBars() && type_ == WindowType::Document) {
        // A document made smaller than its defined size (Window > Tile) scrolls its body
        // rather than running past the work area.
        auto* fit = new QScrollArea(body_);
        fit->setObjectName("ZavoBodyFit");
        fit->setFrameShape(QFrame::NoFrame);
        fit->setWidgetResizable(true);
        fit->setWidget(content_);
        layout->addWidget(fit, 1);
    } else if (window.hasScrollBars()) {
        scroll_ = new QScrollArea(body_);
        scroll_->setObjectName(win::ClientAreaClass);
        scroll_->setWidget(content_);
        scroll_->setWidgetResizable(false);
        scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        for (int bar : {0, 1}) {
            QScrollBar* sb = bar ? scroll_->verticalScrollBar() : scroll_->horizontalScrollBar();
            connect(sb, &QScrollBar::valueChanged, this, [this, bar](int v) { onBodyScrolled(bar, v); });
            connect(sb, &QScrollBar::rangeChanged, this, [this, bar] { applyScrollPosition(bar); });
        }
        layout->addWidget(scroll_, 1);
    } else {
        content_->setParent(body_);
        layout->addWidget(content_, 1);
    }
    for (const Control& c : controls) {
        Slot slot;
        slot.field = c.field;
        slot.type = c.type;
        slot.toolbar = c.toolbar && toolbar_;
        slot.control = createControlWidget(c, ControlLink(frontEnd_, handle_, c.field), units_, font_,
                                           slot.toolbar ? toolbar_ : content_);
        slot.widget = slot.control->widget();
        slots_.push_back(slot);
    }
    linkPrompts();
    // Regions take the clicks over everything they cover.
    for (Slot& s : slots_)
        if (s.type == ControlType::Region && s.widget)
            s.widget->raise();
}

void WindowView::linkPrompts()
{
    // A prompt shows its mnemonic and names the control after it for a reader; which control
    // the mnemonic leads to is decided when it is pressed (focusFromPrompt).
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].type != ControlType::Prompt)
            continue;
        for (std::size_t j = i + 1; j < slots_.size(); ++j)
            if (takesFocus(slots_[j].type)) {
                static_cast<LabelControl*>(slots_[i].control)->linkTo(slots_[j].widget);
                break;
            }
    }
}

namespace {
// A document opens wholly inside the frame's work area, its caption and close box in sight: a
// window larger than the area (large fonts, a high scale, a small screen) is cut to it, and one
// that would stick out is moved in. Its body scrolls or is cut; the user may enlarge it.
QRect withinWorkArea(QRect placed, const QRect& area)
{
    if (area.isEmpty())
        return placed;
    placed.setSize(placed.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}
} // namespace

void WindowView::placeWindow(const Window& window, QMainWindow* frame)
{
    const Rect at = window.geometry();
    const QSize extent = body_ ? body_->sizeHint() : QSize();
    auto sizeOf = [&](int du, int px, int fallback, bool horizontal) {
        if (du > 0)
            return horizontal ? units_.toPixelsX(du) : units_.toPixelsY(du);
        return std::max(px, fallback);
    };
    if (type_ == WindowType::Frame) {
        top_->resize(sizeOf(at.w, 0, 640, true), sizeOf(at.h, 0, 480, false));
        top_->move(std::max(0, units_.toPixelsX(at.x)), std::max(0, units_.toPixelsY(at.y)));
        return;
    }
    QSize client(sizeOf(at.w, extent.width(), 120, true), sizeOf(at.h, extent.height(), 60, false));
    if (type_ == WindowType::Document && subWindow()) {
        QMdiArea* area = subWindow()->mdiArea();
        if (scroll_ && area && (at.w <= 0 || at.h <= 0)) {
            // A scrolling document of the default size takes most of the frame's work area.
            const QSize room = area->viewport()->size() * 0.95;
            client = QSize(at.w > 0 ? client.width() : room.width(), at.h > 0 ? client.height() : room.height());
        }
        const int border = top_->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, top_);
        const int title = top_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top_);
        QRect placed(top_->pos(), QSize(client.width() + 2 * border, client.height() + title + border));
        if (at.x >= 0 && at.y >= 0)
            placed.moveTopLeft(QPoint(units_.toPixelsX(at.x), units_.toPixelsY(at.y)));
        if (area && area->isVisible())
            placed = withinWorkArea(placed, area->viewport()->rect());
        top_->resize(placed.size());
        top_->move(placed.topLeft());
        return;
    }
    // A picture larger than the stated size grows the window: centre what is shown.
    client = client.expandedTo(top_->minimumSizeHint());
    top_->resize(client);
    QPoint origin;
    // A maximised frame may not have its final geometry yet: centre on its screen instead.
    QRect around = frame && !frame->isMaximized() ? frame->geometry()
                   : frame                        ? frame->screen()->availableGeometry()
                                                  : QGuiApplication::primaryScreen()->availableGeometry();
    if (at.x < 0 || at.y < 0)
        origin = around.center() - QPoint(client.width() / 2, client.height() / 2);
    else
        origin = (frame && frame->centralWidget() ? frame->centralWidget()->mapToGlobal(QPoint(0, 0)) : around.topLeft()) +
                 QPoint(units_.toPixelsX(at.x), units_.toPixelsY(at.y));
    top_->move(clearOfOthers(origin));
}

// Two windows never open exactly over one another: the new one goes a caption bar down and to
// the right of one already at that place.
QPoint WindowView::clearOfOthers(QPoint origin) const
{
    const int step = top_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top_) + units_.toPixelsY(2);
    for (bool moved = true; moved;) {
        moved = false;
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != top_ && w->isVisible() && of(w) && of(w)->type() == WindowType::Window && w->pos() == origin) {
                origin += QPoint(step, step);
                moved = true;
            }
    }
    return origin;
}

// ---- the widgets of the window

QWidget* WindowView::topLevel() const { return top_; }
QMainWindow* WindowView::mainWindow() const { return qobject_cast<QMainWindow*>(top_.data()); }
QMdiArea* WindowView::mdiArea() const { return mdi_; }
QMdiSubWindow* WindowView::subWindow() const { return qobject_cast<QMdiSubWindow*>(top_.data()); }

QWidget* WindowView::controlWidget(int field) const
{
    for (const Slot& s : slots_)
        if (s.field == field && field != 0)
            return s.widget;
    return nullptr;
}

WindowView* WindowView::of(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* view = widget->property("zavoView").value<WindowView*>())
            return view;
        if (widget->isWindow())
            return nullptr; // a window of its own (a message box, a menu) over one of ours
    }
    return nullptr;
}

bool WindowView::pressMnemonic(int key)
{
    const QKeySequence wanted(Qt::ALT | Qt::Key(key));
    for (const Slot& s : slots_) {
        if (!s.widget || !s.widget->isVisible() || !s.widget->isEnabled())
            continue;
        const QString text = s.control->mnemonicText();
        if (!text.isEmpty() && QKeySequence::mnemonic(text) == wanted) {
            if (s.type == ControlType::Prompt)
                focusFromPrompt(s.field);
            else
                s.control->actOnMnemonic();
            return true;
        }
    }
    return false;
}

void WindowView::focusFromPrompt(int prompt)
{
    // The control it leads to is the one that takes the focus as the model has it now, not the
    // one after it when the window was built.
    int field = 0;
    frontEnd_.deliver(handle_, [prompt, &field](Window& w) {
        if (const Control* c = focusFrom(w.controls(), prompt))
            field = c->field;
    }, WhileSyncing::Drop);
    if (field == 0)
        return;
    // The widgets show the model's enabled and hidden states before the focus moves.
    if (frontEnd_.hasPendingSync())
        frontEnd_.syncNow();
    if (QWidget* w = controlWidget(field))
        w->setFocus(Qt::ShortcutFocusReason);
}

// ---- sync

void WindowView::sync(Window& window)
{
    if (!top_)
        return;
    const QString title = toQString(window.title());
    if (top_->windowTitle() != title)
        top_->setWindowTitle(title);
    syncControls(window);
    if (menuBar_)
        menuBar_->syncChecks(window);
    if (statusBar_)
        statusBar_->sync(window);
    syncScrollBars(window);
    syncFocus(window);
}

void WindowView::syncControls(const Window& window)
{
    if (!content_)
        return; // a frame has no body
    const Placing placing{units_, scroll_ ? scroll_->viewport()->size() : content_->size()};
    const auto& controls = window.controls();
    for (std::size_t i = 0; i < controls.size() && i < slots_.size(); ++i)
        if (slots_[i].widget)
            slots_[i].control->follow(controls[i], placing);
    if (toolbar_) {
        int height = 0;
        for (const Slot& s : slots_)
            if (s.toolbar && s.widget)
                height = std::max(height, s.widget->geometry().bottom() + 1);
        toolbar_->setFixedHeight(height + units_.toPixelsY(1) + 2);
    }
    fitBody(window);
}

void WindowView::fitBody(const Window& window)
{
    if (!content_)
        return;
    // The content is as large as the controls of the body reach; a default-sized region then
    // covers all of it, or the visible part when that is larger.
    QRect extent(0, 0, 1, 1);
    const auto& controls = window.controls();
    for (std::size_t i = 0; i < slots_.size() && i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (slots_[i].toolbar || c.hidden || !slots_[i].widget || (c.type == ControlType::Region && c.at.w <= 0))
            continue;
        extent = extent.united(slots_[i].widget->geometry());
    }
    QSize size(extent.right() + 2, extent.bottom() + 2);
    if (scroll_) {
        if (content_->size() != size)
            content_->resize(size);
        const QSize view = scroll_->viewport()->size();
        for (std::size_t i = 0; i < slots_.size() && i < controls.size(); ++i)
            if (controls[i].type == ControlType::Region && controls[i].at.w <= 0 && slots_[i].widget)
                slots_[i].widget->resize(size.expandedTo(view));
    } else {
        content_->setMinimumSize(size);
    }
}

void WindowView::showHelpText(const QString& text)
{
    if (statusBar_)
        statusBar_->showHelpText(text);
}

void WindowView::syncScrollBars(const Window& window)
{
    if (!scroll_)
        return;
    const Qt::ScrollBarPolicy policy = window.scrollBarsOn() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (scroll_->verticalScrollBarPolicy() != policy) {
        scroll_->setVerticalScrollBarPolicy(policy);
        scroll_->setHorizontalScrollBarPolicy(policy);
    }
    for (int bar : {0, 1}) {
        modelScroll_[bar] = window.scrollPos(bar);
        applyScrollPosition(bar);
    }
}

// The model's position 0..255 over the bar's whole range, both ways; the bar is moved only
// when it shows another position, so the rounding never drags it while the user scrolls.
void WindowView::applyScrollPosition(int bar)
{
    if (!scroll_)
        return;
    QScrollBar* sb = bar ? scroll_->verticalScrollBar() : scroll_->horizontalScrollBar();
    if (sb->maximum() <= 0)
        return;
    const int shown = (sb->value() * 255 + sb->maximum() / 2) / sb->maximum();
    if (shown == modelScroll_[bar])
        return;
    const QScopedValueRollback<bool> echo(applyingScroll_, true);
    sb->setValue((modelScroll_[bar] * sb->maximum() + 127) / 255);
}

void WindowView::onBodyScrolled(int bar, int value)
{
    if (applyingScroll_ || frontEnd_.syncing())
        return;
    QScrollBar* sb = bar ? scroll_->verticalScrollBar() : scroll_->horizontalScrollBar();
    const int position = sb->maximum() > 0 ? (value * 255 + sb->maximum() / 2) / sb->maximum() : 0;
    if (position == modelScroll_[bar])
        return;
    modelScroll_[bar] = position;
    frontEnd_.deliver(handle_, [bar, position](Window& w) { input::scrollClient(w, bar, position); });
}

void WindowView::syncFocus(const Window& window)
{
    if (window.focus() == lastFocus_)
        return;
    lastFocus_ = window.focus();
    focusModelsControl();
}

void WindowView::focusModelsControl()
{
    QWidget* w = controlWidget(lastFocus_);
    if (w && w->isEnabled() && !w->isHidden())
        w->setFocus(Qt::OtherFocusReason);
}

// ---- input state and activation

void WindowView::setAcceptsInput(bool on)
{
    if (on == acceptsInput_ || !top_)
        return;
    acceptsInput_ = on;
    if (type_ == WindowType::Frame)
        mainWindow()->menuBar()->setEnabled(on); // its documents stay usable
    else {
        QWidget* focus = top_->window()->focusWidget();
        const bool focusInside = focus && body_->isAncestorOf(focus);
        body_->setEnabled(on);
        // Disabling the body took the focus from its control while the model's focus stayed:
        // give it back, or keys would go nowhere until a click.
        if (on)
            focusModelsControl();
        // Meanwhile a document keeps the focus on itself: left nowhere, the frame's next
        // activation would hand it to the first control that takes it, in another document, and
        // so make that one active behind the model's back.
        else if (QMdiSubWindow* sub = subWindow(); sub && focusInside)
            sub->setFocus(Qt::OtherFocusReason);
    }
}

void WindowView::bringForward()
{
    if (!top_)
        return;
    if (QMdiSubWindow* sub = subWindow()) {
        // A document made active while an owned window had the keyboard brings the frame
        // forward too, or the keys would stay in the window it came in front of.
        if (QWidget* frame = sub->window(); frame != sub && !frame->isActiveWindow()) {
            frame->raise();
            frame->activateWindow();
        }
        if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
            sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    top_->raise();
    top_->activateWindow();
}

bool WindowView::inFront() const
{
    const QMdiSubWindow* sub = subWindow();
    return sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
}

void WindowView::onSubWindowActivated(QMdiSubWindow* sub)
{
    if (!sub || frontEnd_.syncing())
        return;
    if (auto* doc = sub->property("zavoView").value<WindowView*>())
        doc->onActivated();
}

void WindowView::onCloseBox()
{
    frontEnd_.deliver(handle_, [](Window& w) { input::closeBox(w); });
}

void WindowView::chooseDocument(QMdiSubWindow* sub)
{
    // The chosen document gets the keyboard, also when a form had it (the menu was opened from
    // the form), and a minimised one is shown again. One under its own form passes it on to the
    // form: then the frame is not asked for it, or it would come after the form.
    if (sub->isMinimized())
        sub->showNormal();
    WindowView* document = of(sub);
    const bool passedOn = document && document->onActivated();
    mdi_->setActiveSubWindow(sub);
    if (passedOn)
        return;
    top_->activateWindow();
    sub->setFocus(Qt::OtherFocusReason);
}

bool WindowView::onActivated()
{
    if (frontEnd_.syncing())
        return false;
    if (mdi_) {
        // The frame stands for its active document, as the desktop gives that one the focus.
        const WindowView* doc = mdi_->activeSubWindow() ? of(mdi_->activeSubWindow()) : nullptr;
        const int shown = doc ? doc->handle() : 0;
        frontEnd_.deliver(handle_, [shown](Window& frame) {
            input::activateFrame(frame, runtime().windows().byHandle(shown));
        }, WhileSyncing::Drop);
        // The document the model keeps active comes back in front of the one Qt picked.
        frontEnd_.followInputStates();
        return false;
    }
    // The window the model makes active instead (the form over a browse) comes forward with the
    // keyboard.
    int passedOn = 0;
    frontEnd_.deliver(handle_, [&passedOn](Window& w) {
        input::activate(w);
        const Window* active = runtime().windows().activeWindow();
        if (active && active != &w && active->ownerThread() == w.ownerThread())
            passedOn = active->handle();
    }, WhileSyncing::Drop);
    if (passedOn)
        frontEnd_.bringForward(passedOn);
    return passedOn != 0;
}

} // namespace rt::qt
