#include "WindowView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Accessibility.h"
#include "Controls.h"
#include "ListControl.h"
#include "QtFrontEnd.h"
#include "core/Input.h"
#include "core/Picture.h"
#include "core/Platform.h"
#include "core/Window.h"

namespace rt::qt {

namespace {
QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool takesFocus(ControlType t)
{
    return t == ControlType::Button || t == ControlType::Entry || t == ControlType::List ||
           t == ControlType::Combo || t == ControlType::Spin;
}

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
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            view_.onActivated();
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

private:
    WindowView& view_;
};

class OwnedWindow : public QWidget {
public:
    OwnedWindow(WindowView& view, QWidget* owner) : QWidget(owner, Qt::Window), view_(view) {}

protected:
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
};
} // namespace

WindowView::WindowView(QtFrontEnd& frontEnd, Window& window, QMainWindow* frame)
    : frontEnd_(frontEnd), handle_(window.handle()), structure_(window.structure()), type_(window.type()),
      font_(windowFont(window.font()))
{
    units_ = DialogUnits::of(font_);
    // The procedures measure in dialog units of this window's font.
    window.duX = units_.x();
    window.duY = units_.y();
    buildContainer(window, frame);
    describeForReaders(window, top_, [this](int field) { return controlWidget(field); });
    sync(window);
    placeWindow(window, frame);
    // The frame keeps its stated position and size as its normal geometry but starts
    // maximised, so the document windows it holds (wider than the frame) fit inside it.
    if (type_ == WindowType::Frame)
        top_->showMaximized();
    else
        top_->show();
    if (QMdiSubWindow* sub = subWindow())
        sub->showNormal();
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
            sub->setProperty("zavoView", QVariant::fromValue(this));
            qobject_cast<QMdiArea*>(frame->centralWidget())->addSubWindow(sub);
            top_ = sub;
        } else {
            auto* owned = new OwnedWindow(*this, frame);
            // A window without a title (the splash) has no caption bar either: only a border.
            if (window.title().empty()) {
                owned->setWindowFlag(Qt::FramelessWindowHint);
                owned->setStyleSheet("OwnedWindow { border: 1px solid palette(dark); }");
            }
            auto* layout = new QVBoxLayout(owned);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(body_);
            top_ = owned;
        }
    }
    top_->setObjectName(toQString(structure_));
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
    buildMenu(nullptr, window.menu());
    buildStatusBar(window);
}

void WindowView::buildMenu(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    auto* main = mainWindow();
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::Menu) {
            QMenu* sub = menu ? menu->addMenu(toQString(entry.text)) : main->menuBar()->addMenu(toQString(entry.text));
            sub->setObjectName(toQString(entry.use));
            sub->menuAction()->setObjectName(toQString(entry.use));
            sub->menuAction()->setStatusTip(toQString(entry.help));
            buildMenu(sub, entry.items);
            if (entry.stdAction == StdAction::WindowList) {
                sub->addSeparator()->setObjectName("ZavoWindowList");
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { fillWindowList(sub); });
            }
            continue;
        }
        if (entry.kind == MenuEntry::Kind::Separator) {
            // A separator shows no text and cannot be chosen, whatever its definition says.
            QAction* line = menu ? menu->addSeparator() : main->menuBar()->addSeparator();
            line->setObjectName(toQString(entry.use));
            continue;
        }
        QAction* action = menuAction(entry, menu ? static_cast<QObject*>(menu) : main->menuBar());
        if (menu)
            menu->addAction(action);
        else
            main->menuBar()->addAction(action);
    }
}

QAction* WindowView::menuAction(const MenuEntry& entry, QObject* parent)
{
    auto* action = new QAction(toQString(entry.text), parent);
    action->setObjectName(toQString(entry.use));
    action->setStatusTip(toQString(entry.help));
    const int field = entry.field;
    if (entry.kind == MenuEntry::Kind::Check) {
        action->setCheckable(true);
        checks_[field] = action;
    }
    connect(action, &QAction::triggered, this, [this, action, field] {
        // A check mark shows the variable, which the procedure flips: undo Qt's own toggle.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        frontEnd_.deliver(handle_, [field](Window& w) { input::chooseMenu(w, field); });
    });
    return action;
}

void WindowView::fillWindowList(QMenu* menu)
{
    bool listing = false;
    for (QAction* a : menu->actions()) {
        if (listing)
            menu->removeAction(a), a->deleteLater();
        listing = listing || a->objectName() == "ZavoWindowList";
    }
    if (!mdi_)
        return;
    int n = 0;
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        QAction* a = menu->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, mdi_, [mdi = mdi_, sub = QPointer<QMdiSubWindow>(sub)] {
            if (mdi && sub)
                mdi->setActiveSubWindow(sub);
        });
    }
}

void WindowView::buildStatusBar(const Window& window)
{
    if (window.statusZones().empty())
        return;
    QStatusBar* bar = mainWindow()->statusBar();
    bar->setSizeGripEnabled(true);
    int n = 0;
    for (int width : window.statusZones()) {
        auto* zone = new QLabel(bar);
        zone->setObjectName(QString("ZavoStatus%1").arg(++n));
        zone->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (width < 0)
            bar->addWidget(zone, 1);
        else {
            zone->setFixedWidth(units_.toPixelsX(width));
            bar->addWidget(zone, 0);
        }
        zones_.push_back(zone);
        zoneTexts_.emplace_back();
    }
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
    if (window.hasScrollBars()) {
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
        slot.widget = createControl(c, slot.toolbar ? toolbar_ : content_);
        slots_.push_back(slot);
    }
    linkPrompts();
    // Regions take the clicks over everything they cover.
    for (Slot& s : slots_)
        if (s.type == ControlType::Region && s.widget)
            s.widget->raise();
}

QWidget* WindowView::createControl(const Control& c, QWidget* parent)
{
    const ControlLink link(handle_, c.field);
    QWidget* widget = nullptr;
    switch (c.type) {
    case ControlType::Button: {
        QAbstractButton* button;
        if (isIconName(c.icon) || (c.text.empty() && !c.icon.empty())) {
            auto* tool = new QToolButton(parent);
            tool->setAutoRaise(true);
            tool->setIcon(iconFor(c.icon));
            tool->setToolTip(toQString(c.help));
            button = tool;
        } else {
            auto* push = new QPushButton(parent);
            push->setAutoDefault(false);
            button = push;
        }
        button->setText(toQString(c.text));
        button->setFocusPolicy(Qt::StrongFocus);
        new KeyAndFocusRouter(link, button);
        connect(button, &QAbstractButton::clicked, this,
                [link] { link.send([](Window& w, int f) { input::pressButton(w, f); }); });
        widget = button;
        break;
    }
    case ControlType::Entry:
        widget = new EntryControl(link, parent);
        break;
    case ControlType::Prompt:
    case ControlType::String: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
    }
    case ControlType::List:
        widget = new ListControl(link, units_, parent);
        break;
    case ControlType::Combo:
        widget = new ComboControl(link, parent);
        break;
    case ControlType::Spin:
        widget = new SpinControl(link, parent);
        break;
    case ControlType::Box:
        widget = new BoxControl(parent);
        break;
    case ControlType::Image:
        widget = new ImageControl(parent);
        break;
    case ControlType::Region:
        widget = new RegionControl(link, units_, parent);
        break;
    }
    widget->setObjectName(toQString(c.use));
    if (c.font.size > 0 || !c.font.name.empty() || c.font.weight > 0)
        widget->setFont(controlFont(c.font, font_));
    if (!c.help.empty())
        widget->setStatusTip(toQString(c.help));
    return widget;
}

void WindowView::linkPrompts()
{
    // A prompt's mnemonic moves the focus to the next control that can take it.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].type != ControlType::Prompt)
            continue;
        for (std::size_t j = i + 1; j < slots_.size(); ++j)
            if (takesFocus(slots_[j].type)) {
                static_cast<QLabel*>(slots_[i].widget.data())->setBuddy(slots_[j].widget);
                static_cast<QLabel*>(slots_[i].widget.data())->setTextFormat(Qt::AutoText);
                break;
            }
    }
}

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
        top_->resize(client.width() + 2 * border, client.height() + title + border);
        if (at.x >= 0 && at.y >= 0)
            top_->move(units_.toPixelsX(at.x), units_.toPixelsY(at.y));
        return;
    }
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
    top_->move(origin);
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

// ---- sync

void WindowView::sync(Window& window)
{
    if (!top_)
        return;
    const QString title = toQString(window.title());
    if (top_->windowTitle() != title)
        top_->setWindowTitle(title);
    syncControls(window);
    syncMenuChecks(window);
    syncStatus(window);
    syncScrollBars(window);
    syncFocus(window);
}

void WindowView::syncControls(const Window& window)
{
    const auto& controls = window.controls();
    for (std::size_t i = 0; i < controls.size() && i < slots_.size(); ++i)
        if (slots_[i].widget)
            syncControl(slots_[i], controls[i]);
    if (toolbar_) {
        int height = 0;
        for (const Slot& s : slots_)
            if (s.toolbar && s.widget)
                height = std::max(height, s.widget->geometry().bottom() + 1);
        toolbar_->setFixedHeight(height + units_.toPixelsY(1) + 2);
    }
    fitBody(window);
}

void WindowView::syncControl(Slot& slot, const Control& c)
{
    QWidget* w = slot.widget;
    switch (c.type) {
    case ControlType::Button: {
        auto* button = static_cast<QAbstractButton*>(w);
        const QString text = toQString(c.text);
        if (button->text() != text && !qobject_cast<QToolButton*>(button))
            button->setText(text);
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault(c.isDefault);
        break;
    }
    case ControlType::Entry:
        static_cast<EntryControl*>(w)->showModel(c);
        break;
    case ControlType::Prompt:
    case ControlType::String: {
        auto* label = static_cast<QLabel*>(w);
        QString text = toQString(c.text);
        if (!label->buddy())
            text.replace("&&", "&");
        if (label->text() != text)
            label->setText(text);
        const Qt::Alignment h = c.align == Align::Center  ? Qt::AlignHCenter
                                : c.align == Align::Right ? Qt::AlignRight
                                                          : Qt::AlignLeft;
        label->setAlignment(h | Qt::AlignVCenter);
        break;
    }
    case ControlType::List:
        static_cast<ListControl*>(w)->showModel(c);
        break;
    case ControlType::Combo:
        static_cast<ComboControl*>(w)->showModel(c);
        break;
    case ControlType::Spin:
        static_cast<SpinControl*>(w)->showModel(c);
        break;
    case ControlType::Box:
        static_cast<BoxControl*>(w)->showModel(c);
        break;
    case ControlType::Image:
        static_cast<ImageControl*>(w)->showModel(c);
        break;
    case ControlType::Region:
        static_cast<RegionControl*>(w)->showModel(c);
        break;
    }
    if (w->isEnabled() != c.enabled)
        w->setEnabled(c.enabled);
    placeControl(slot, c);
    if (w->isHidden() != c.hidden)
        w->setHidden(c.hidden);
}

QSize WindowView::defaultSize(const Slot& slot, const Control& c) const
{
    QWidget* w = slot.widget;
    switch (c.type) {
    case ControlType::Entry: {
        const Picture p = Picture::parse(c.picture);
        const int chars = p.width > 0 ? p.width : 10;
        return QSize(units_.toPixelsX(4 * chars), w->sizeHint().height());
    }
    case ControlType::List:
        return QSize(units_.toPixelsX(100), units_.toPixelsY(80));
    case ControlType::Image:
        if (c.naturalW > 0 && c.naturalH > 0)
            return QSize(units_.toPixelsX(c.naturalW), units_.toPixelsY(c.naturalH));
        return static_cast<ImageControl*>(w)->naturalSize();
    case ControlType::Region:
        return scroll_ ? scroll_->viewport()->size() : content_->size();
    case ControlType::Box:
        return QSize(0, 0);
    default:
        return w->sizeHint();
    }
}

void WindowView::placeControl(Slot& slot, const Control& c)
{
    const QSize natural = defaultSize(slot, c);
    QRect r(units_.toPixelsX(std::max(0, c.at.x)), units_.toPixelsY(std::max(0, c.at.y)),
            c.at.w > 0 ? units_.toPixelsX(c.at.w) : natural.width(),
            c.at.h > 0 ? units_.toPixelsY(c.at.h) : natural.height());
    if (slot.widget->geometry() != r)
        slot.widget->setGeometry(r);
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

void WindowView::syncMenuChecks(Window& window)
{
    for (auto& [field, action] : checks_) {
        const MenuEntry* entry = window.menuEntry(field);
        const bool checked = entry && entry->binding && entry->binding.get() == "1";
        if (action->isChecked() != checked)
            action->setChecked(checked);
    }
}

void WindowView::syncStatus(const Window& window)
{
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const std::string text = window.statusText(static_cast<int>(i));
        if (text == zoneTexts_[i])
            continue;
        zoneTexts_[i] = text;
        zones_[i]->setText(toQString(text));
    }
}

void WindowView::showHelpText(const QString& text)
{
    if (zones_.empty())
        return;
    zones_[0]->setText(text.isEmpty() ? toQString(zoneTexts_[0]) : text);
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
    else
        body_->setEnabled(on);
}

void WindowView::bringForward()
{
    if (!top_)
        return;
    if (QMdiSubWindow* sub = subWindow()) {
        if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
            sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    top_->raise();
    top_->activateWindow();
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

void WindowView::onActivated()
{
    if (frontEnd_.syncing())
        return;
    // The frame stands for its active document, as the desktop gives that one the focus.
    if (mdi_ && mdi_->activeSubWindow())
        if (auto* doc = mdi_->activeSubWindow()->property("zavoView").value<WindowView*>())
            return doc->onActivated();
    frontEnd_.deliver(handle_, [](Window& w) { input::activate(w); }, WhileSyncing::Drop);
}

} // namespace rt::qt
