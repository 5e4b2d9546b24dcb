/*
 * Turns user input on the controls' widgets into rt::input calls and paints the controls' model
 * back onto the widgets. Input goes from a Qt signal or event through ControlLink::send to the
 * front end, which runs the action on the window; changes come back through ControlWidget::follow,
 * which calls showModel and then sets state and place. The editable controls share one scheme:
 * edited_ is set by typing and cleared once the edit is accepted or superseded, so that leaving
 * the field accepts an edit at most once. Values are compared before being set, so a sync that
 * changes nothing leaves the cursor and selection alone.
 */
#include "Controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <algorithm>

#include "DisabledIcon.h"
#include "Keys.h"
#include "Text.h"
#include "core/Events.h"
#include "core/Input.h"
#include "core/Picture.h"
#include "core/Window.h"

namespace rt::qt {

namespace {

// An edit is accepted when the focus moves on inside the program, not when a menu opens over
// the field or another program takes the focus.
bool leavesTheField(const QFocusEvent& event)
{
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

// A spin box as small as the definitions make it (some 41 x 17 px) still shows a three-digit
// number whole and two arrows a finger can hit: the arrows take a narrow column of the full
// height, split in two, and the text the rest with a one-pixel frame.
class CompactSpinStyle : public QProxyStyle {
public:
    static constexpr int arrowsWidth = 12;

    // QRect::right() is left + width - 1, hence the added ones. A 41 x 17 box at the origin has
    // arrowsLeft 29 and middle 8: the up arrow covers rows 0 to 7, the down arrow rows 8 to 16,
    // and the edit field columns 1 to 27.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control != CC_SpinBox)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect r = option->rect;
        const int arrowsLeft = r.right() - arrowsWidth + 1;
        const int middle = r.top() + r.height() / 2;
        switch (part) {
        case SC_SpinBoxUp:
            return QRect(arrowsLeft, r.top(), arrowsWidth, middle - r.top());
        case SC_SpinBoxDown:
            return QRect(arrowsLeft, middle, arrowsWidth, r.bottom() - middle + 1);
        case SC_SpinBoxEditField:
            return QRect(r.left() + 1, r.top() + 1, arrowsLeft - r.left() - 2, r.height() - 2);
        default:
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
    }
};

// The most characters the picture allows; 0, for no picture, means no limit both to CharacterLimit
// and to SpinControl::validate.
int pictureLength(const std::string& picture)
{
    const Picture p = Picture::parse(picture);
    return p.kind == Picture::Kind::None ? 0 : p.width;
}
} // namespace

// ---- ControlLink

void ControlLink::send(std::function<void(Window&, int)> action, WhileSyncing when) const
{
    // The field number is copied into the action, which holds no pointer to the link or the
    // widget, so a deferred action can run after the widget is gone.
    frontEnd_->deliver(handle_, [action = std::move(action), field = field_](Window& w) { action(w, field); }, when);
}

// ---- ControlWidget

QSize ControlWidget::defaultSize(const Control&, const Placing&) const { return self_->sizeHint(); }

void ControlWidget::follow(const Control& c, const Placing& placing)
{
    // The model comes before the size: a default size may depend on what showModel has just set,
    // such as a caption or a loaded picture.
    showModel(c);
    if (self_->isEnabled() != c.enabled)
        self_->setEnabled(c.enabled);
    const QSize natural = defaultSize(c, placing);
    const DialogUnits& u = placing.units;
    // Negative positions are moved to 0. Width and height fall back separately, so a control may
    // state one and take the other from its default size.
    const QRect r(u.toPixelsX(std::max(0, c.at.x)), u.toPixelsY(std::max(0, c.at.y)),
                  c.at.w > 0 ? u.toPixelsX(c.at.w) : natural.width(),
                  c.at.h > 0 ? u.toPixelsY(c.at.h) : natural.height());
    if (self_->geometry() != r)
        self_->setGeometry(r);
    // isHidden tells the widget's own state; isVisible would also be false while a parent is
    // hidden.
    if (self_->isHidden() != c.hidden)
        self_->setHidden(c.hidden);
}

// ---- KeyAndFocusRouter

KeyAndFocusRouter::KeyAndFocusRouter(ControlLink link, QWidget* watched) : QObject(watched), link_(link)
{
    // The router is a child of the widget it watches and is destroyed with it.
    watched->installEventFilter(this);
}

bool KeyAndFocusRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A focus move made by a sync also arrives here; Drop keeps it from going back to the
        // window as if the user had made it. Returning false lets the widget handle the event as
        // usual.
        link_.send([](Window& w, int f) { input::focus(w, f); }, WhileSyncing::Drop);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const KeyPress key = keyPressOf(*static_cast<QKeyEvent*>(event));
    // Enter counts with Ctrl or Shift held as well, but any other modifier bit makes it an
    // ordinary key, sent on only when alerted.
    const bool enter = (key.code & 0xFF) == Key::Enter && (key.code & ~(Key::Ctrl | Key::Shift | 0xFF)) == 0;
    // Keys other than Enter, Esc and the alerted ones stay with the widget, so typing and cursor
    // movement work as Qt does them.
    if (key.code == 0 || (!enter && key.code != Key::Esc && !alerts_.count(key.code)))
        return false;
    // The edit is marked as accepted before the key is sent; otherwise a focus move caused by
    // Enter would accept the field a second time.
    if (enter && beforeEnter)
        beforeEnter();
    link_.send([key](Window& w, int f) { input::key(w, f, key.code, key.character); });
    // Consumes the key, so the widget does not act on it too.
    return true;
}

// ---- buttons and labels

namespace {
void pressOnClick(QAbstractButton* button, ControlLink link)
{
    // Strong focus lets a click as well as Tab bring the focus to the button, so the router
    // reports the focus for both.
    button->setFocusPolicy(Qt::StrongFocus);
    new KeyAndFocusRouter(link, button);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [link] { link.send([](Window& w, int f) { input::pressButton(w, f); }); });
}
} // namespace

PushButtonControl::PushButtonControl(ControlLink link, QWidget* parent) : QPushButton(parent), ControlWidget(this)
{
    // Only the model decides which button is the default; with autoDefault, Qt could give a button
    // that role in a dialog by itself.
    setAutoDefault(false);
    pressOnClick(this, link);
}

void PushButtonControl::showModel(const Control& c)
{
    const QString caption = toQString(c.text);
    if (text() != caption)
        setText(caption);
    setDefault(c.isDefault);
}

ToolButtonControl::ToolButtonControl(ControlLink link, const Control& c, QWidget* parent)
    : QToolButton(parent), ControlWidget(this)
{
    // showModel does nothing for this class, so icon, tip and text are taken from the control
    // once, here.
    setAutoRaise(true);
    setIcon(withTextLikeDisabledLook(iconFor(c.icon)));
    setToolTip(toQString(c.help));
    setText(toQString(c.text));
    pressOnClick(this, link);
}

LabelControl::LabelControl(QWidget* parent) : QLabel(parent), ControlWidget(this) { setTextFormat(Qt::PlainText); }

void LabelControl::linkTo(QWidget* buddy)
{
    setBuddy(buddy);
    setTextFormat(Qt::AutoText);
}

void LabelControl::describe(QWidget* control)
{
    // Held as a QPointer, which turns null when the control is destroyed, so showModel can test it
    // before each update.
    described_ = control;
    control->setAccessibleDescription(text().simplified());
}

void LabelControl::showModel(const Control& c)
{
    QString caption = toQString(c.text);
    // Without a buddy the label has no mnemonic and "&" is drawn literally, so the doubled form is
    // reduced here: "R&&D" becomes "R&D". With a buddy Qt interprets the ampersands itself.
    if (!buddy())
        caption.replace("&&", "&");
    if (text() != caption) {
        setText(caption);
        if (described_)
            described_->setAccessibleDescription(caption.simplified());
    }
    const Qt::Alignment h = c.align == Align::Center  ? Qt::AlignHCenter
                            : c.align == Align::Right ? Qt::AlignRight
                                                      : Qt::AlignLeft;
    // Text starts at the top, as a static text control draws it: a label whose stated height is
    // less than its font's line loses at most the ends of its descenders, never its top.
    setAlignment(h | Qt::AlignTop);
}

// ---- EntryControl

EntryControl::EntryControl(ControlLink link, QWidget* parent)
    : QLineEdit(parent), ControlWidget(this), link_(link), router_(new KeyAndFocusRouter(link, this)),
      limit_(new CharacterLimit(this))
{
    // The limit works as a validator that shortens the text and accepts the rest, so an overlong
    // paste is cut rather than refused.
    setValidator(limit_);
    router_->beforeEnter = [this] { edited_ = false; };
    // textEdited is emitted for the user's edits only, not for setText, so text set by showModel
    // is not reported back as input.
    connect(this, &QLineEdit::textEdited, this, &EntryControl::onTextEdited);
}

void EntryControl::onTextEdited(const QString& text)
{
    edited_ = true;
    link_.send([t = text.toStdString()](Window& w, int f) { input::editText(w, f, t); });
}

void EntryControl::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // When a menu or another program takes the focus, edited_ stays set, and the edit is accepted
    // when the focus later moves on inside the program.
    if (edited_ && leavesTheField(*event)) {
        edited_ = false;
        link_.send([](Window& w, int f) { input::acceptField(w, f); });
    }
}

void EntryControl::showModel(const Control& c)
{
    router_->setAlerts(c.alerts);
    // Set before the text, because the validator also sees text put in by setText.
    limit_->setLimit(pictureLength(c.picture));
    const QString text = toQString(c.text);
    // setText moves the cursor to the end and clears the undo history, so it is skipped while the
    // user's typing and the model agree.
    if (this->text() != text)
        setText(text);
}

QSize EntryControl::defaultSize(const Control& c, const Placing& placing) const
{
    // Four horizontal dialog units for each character: a picture 25 wide gives 100 units, and one
    // without a width counts as 10 characters, 40 units.
    const Picture p = Picture::parse(c.picture);
    const int chars = p.width > 0 ? p.width : 10;
    return QSize(placing.units.toPixelsX(4 * chars), sizeHint().height());
}

// ---- ComboControl

ComboControl::ComboControl(ControlLink link, QWidget* parent)
    : QComboBox(parent), ControlWidget(this), link_(link), router_(new KeyAndFocusRouter(link, this)),
      limit_(new CharacterLimit(this))
{
    // The combo box has the focus and hands keys to its line edit itself, so its own router
    // sees Enter and the alerted keys first.
    setEditable(true);
    // Keeps Enter from adding the typed text to the list of choices.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setValidator(limit_);
    router_->beforeEnter = [this] { edited_ = false; };
    connect(lineEdit(), &QLineEdit::textEdited, this, &ComboControl::onTextEdited);
    connect(this, qOverload<int>(&QComboBox::activated), this, &ComboControl::onActivated);
}

void ComboControl::onTextEdited(const QString& text)
{
    edited_ = true;
    link_.send([t = text.toStdString()](Window& w, int f) { input::editText(w, f, t); });
}

void ComboControl::onActivated(int index)
{
    // The choice replaces whatever was typed, so leaving the field must not accept that edit as
    // well. Qt counts items from 0 and the runtime from 1: the first item is sent as choice 1.
    edited_ = false;
    link_.send([choice = index + 1](Window& w, int f) { input::choose(w, f, choice); });
}

void ComboControl::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (edited_ && leavesTheField(*event)) {
        edited_ = false;
        link_.send([](Window& w, int f) { input::acceptField(w, f); });
    }
}

void ComboControl::showModel(const Control& c)
{
    // Rebuilding the list changes the current item; the blocker keeps the combo box from
    // signalling that.
    const QSignalBlocker blocker(this);
    router_->setAlerts(c.alerts);
    if (c.choices != choices_) {
        choices_ = c.choices;
        clear();
        for (const std::string& choice : choices_)
            addItem(toQString(choice));
    }
    // Filling an empty combo box can put its first item into the line edit, so the model's text is
    // restored after the list is rebuilt.
    limit_->setLimit(pictureLength(c.picture));
    const QString text = toQString(c.text);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

// ---- SpinControl

SpinControl::SpinControl(ControlLink link, QWidget* parent)
    : QAbstractSpinBox(parent), ControlWidget(this), link_(link), router_(new KeyAndFocusRouter(link, this))
{
    router_->beforeEnter = [this] { edited_ = false; };
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    auto* style = new CompactSpinStyle;
    // setStyle does not take ownership; as a child, the style is deleted with the spin box.
    style->setParent(this);
    setStyle(style);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SpinControl::onTextEdited);
}

void SpinControl::stepBy(int steps)
{
    // The procedure owns the value: report the step and let the next sync show the result.
    edited_ = false;
    // The line edit is left untouched; steps is positive for up and negative for down.
    link_.send([steps](Window& w, int f) { input::spin(w, f, steps); });
}

QValidator::State SpinControl::validate(QString& input, int&) const
{
    // Unlike CharacterLimit this refuses the whole change: with a limit of 3, typing a fourth
    // digit has no effect. Empty text and spaces pass, a minus sign does not.
    if (maxLength_ > 0 && input.size() > maxLength_)
        return QValidator::Invalid;
    for (const QChar ch : input)
        if (!ch.isDigit() && ch != ' ')
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled SpinControl::stepEnabled() const
{
    // Judged by the text shown, where empty text reads as 0. In a range of 1 to 4, "4" enables
    // only the down arrow, and an empty field only the up arrow.
    const int value = lineEdit()->text().trimmed().toInt();
    StepEnabled enabled = StepNone;
    if (value < high_)
        enabled |= StepUpEnabled;
    if (value > low_)
        enabled |= StepDownEnabled;
    return enabled;
}

QSize SpinControl::sizeHint() const
{
    QSize hint = QAbstractSpinBox::sizeHint();
    // Room for at least three digits, even if the picture is shorter or missing, plus the arrow
    // column and 8 pixels for the frame and margins.
    hint.setWidth(fontMetrics().horizontalAdvance(QString(std::max(maxLength_, 3), '9')) + CompactSpinStyle::arrowsWidth + 8);
    return hint;
}

void SpinControl::onTextEdited(const QString& text)
{
    edited_ = true;
    link_.send([t = text.trimmed().toStdString()](Window& w, int f) { input::editText(w, f, t); });
}

void SpinControl::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    if (edited_ && leavesTheField(*event)) {
        edited_ = false;
        link_.send([](Window& w, int f) { input::acceptField(w, f); });
    }
}

void SpinControl::showModel(const Control& c)
{
    // Range and length are set before the text, since validate and stepEnabled read them.
    router_->setAlerts(c.alerts);
    low_ = c.rangeLow;
    high_ = c.rangeHigh;
    maxLength_ = pictureLength(c.picture);
    const QString text = toQString(c.text).trimmed();
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

// ---- BoxControl

BoxControl::BoxControl(QWidget* parent) : QWidget(parent), ControlWidget(this) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void BoxControl::showModel(const Control& c)
{
    // Nothing is repainted unless a colour has changed.
    if (c.border == border_ && c.fill == fill_)
        return;
    border_ = c.border;
    fill_ = c.fill;
    update();
}

void BoxControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (fill_)
        painter.fillRect(rect(), QColor::fromRgb(*fill_));
    if (border_) {
        painter.setPen(QPen(QColor::fromRgb(*border_), 0));
        // drawRect's outline reaches one pixel past the given width and height, so the rectangle
        // is made one smaller: a 40 x 20 box draws 39 x 19 and its right and bottom edges stay
        // inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---- ImageControl

ImageControl::ImageControl(QWidget* parent) : QWidget(parent), ControlWidget(this) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ImageControl::showModel(const Control& c)
{
    // A page shown changes what the picture is: its name for a reader follows it.
    if (const QString name = toQString(c.tip); accessibleName() != name)
        setAccessibleName(name);
    // The picture is loaded again only when the file name changes.
    if (c.imageFile == file_)
        return;
    file_ = c.imageFile;
    picture_ = ShownPicture::load(file_);
    update();
}

QSize ImageControl::defaultSize(const Control& c, const Placing& placing) const
{
    // Both natural measures must be positive to count. Otherwise the picture's own size is used,
    // which follow has had showModel load beforehand.
    if (c.naturalW > 0 && c.naturalH > 0)
        return QSize(placing.units.toPixelsX(c.naturalW), placing.units.toPixelsY(c.naturalH));
    return naturalSize();
}

void ImageControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // A zoomed page is far larger than the window it scrolls in: only the part to be painted
    // is drawn.
    painter.setClipRect(event->rect());
    // Given the whole rectangle, not the exposed part, so the scale stays the same whichever part
    // is repainted.
    picture_.paint(painter, rect());
}

// ---- RegionControl

RegionControl::RegionControl(ControlLink link, DialogUnits units, QWidget* parent)
    : QWidget(parent), ControlWidget(this), link_(link), units_(units)
{
}

void RegionControl::showModel(const Control& c)
{
    if (c.cursor == cursor_)
        return;
    cursor_ = c.cursor;
    // With no cursor for the name, the region goes back to showing its parent's.
    if (auto cursor = cursorFor(cursor_))
        setCursor(*cursor);
    else
        unsetCursor();
}

void RegionControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The body's own coordinates: the region lies on the (possibly scrolled) content.
    const QPoint at = event->position().toPoint() + pos();
    // The event's position is relative to the region, so pos() is added first: a click at (5, 4)
    // in a region at pixel (30, 20) is (35, 24) in the body, and only then converted to dialog
    // units.
    const int x = units_.toUnitsX(at.x()), y = units_.toUnitsY(at.y());
    link_.send([x, y](Window& w, int f) { input::click(w, f, x, y); });
}

} // namespace rt::qt
