/*
 * Paints one page of rows under a header and turns keys, wheel, clicks and scroll bar use into
 * events sent through link_. showModel() copies the control's state into this widget, and
 * painting, hit testing and the accessors read only that copy. The geometry methods build on
 * rowsArea(), which depends on which scroll bars are hidden and where they lie. placeScrollBars()
 * settles both and then reports how many rows fit.
 */
#include "ListControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWheelEvent>
#include <cstdio>

#include "AccessibleList.h"
#include "Keys.h"
#include "Text.h"
#include "core/Definitions.h"
#include "core/Events.h"
#include "core/Input.h"
#include "core/Window.h"

namespace rt::qt {

namespace {
constexpr int frameWidth = 1;
} // namespace

ListControl::ListControl(ControlLink link, DialogUnits units, QWidget* parent)
    : QWidget(parent), ControlWidget(this), link_(link), units_(units), vbar_(new QScrollBar(Qt::Vertical, this)),
      hbar_(new QScrollBar(Qt::Horizontal, this))
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The thumb's place is a number from 0 to 100, not a row number: the list holds just the rows
    // of its page.
    vbar_->setRange(0, 100);
    vbar_->setPageStep(10);
    vbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->installEventFilter(this);
    vbar_->hide();
    hbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->hide();
    // actionTriggered comes from scroll actions, not from setValue(), so placing the thumb in
    // showModel() sends no event back to the procedure.
    connect(vbar_, &QScrollBar::actionTriggered, this, &ListControl::onScrollAction);
    connect(vbar_, &QScrollBar::sliderReleased, this, &ListControl::onThumbReleased);
    connect(hbar_, &QScrollBar::valueChanged, this, &ListControl::onHorizontalScroll);
}

// ---- model

QSize ListControl::defaultSize(const Control&, const Placing& placing) const
{
    return QSize(placing.units.toPixelsX(100), placing.units.toPixelsY(80));
}

// Replaces the shown state and tells screen readers what changed. Columns are settled before the
// rows, because each cell is formatted by its column.
void ListControl::showModel(const Control& c)
{
    // The format is stored before it is parsed, so a faulty one is reported once and not at each
    // refresh; until it changes the list has no columns.
    if (c.format != format_) {
        format_ = c.format;
        try {
            columns_ = parseListFormat(format_);
        } catch (const DefinitionError& e) {
            std::fprintf(stderr, "zavodemo: %s\n", e.what());
            columns_.clear();
        }
    }
    // The old rows are kept for the comparison at the end, which decides what is announced.
    std::vector<std::vector<QString>> previous = std::move(rows_);
    const int previousSelection = selection_;
    rows_.clear();
    if (c.source)
        for (int r = 1; r <= c.source->rowCount(); ++r) {
            std::vector<QString> shown;
            const std::vector<std::string> cells = c.source->cells(r);
            // A row gets exactly one string per column, which paintRows() relies on when it
            // indexes without a check. With three columns, a source row of two cells gets an empty
            // third one; cells beyond the last column are dropped.
            for (std::size_t i = 0; i < columns_.size(); ++i)
                shown.push_back(i < cells.size() ? toQString(showCell(columns_[i], cells[i])) : QString());
            rows_.push_back(std::move(shown));
        }
    selection_ = c.selection;
    thumb_ = c.thumb;
    // While the user holds the thumb it is left under the mouse, even if the model is refreshed
    // meanwhile.
    if (!vbar_->isSliderDown() && vbar_->value() != thumb_)
        vbar_->setValue(thumb_);
    const bool wantsVBar = c.vscroll;
    const bool wantsHBar = c.hscroll;
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the window is not yet shown, and the bars would then be placed again at each refresh.
    if (wantsVBar != !vbar_->isHidden() || wantsHBar != wantsHBar_) {
        vbar_->setVisible(wantsVBar);
        wantsHBar_ = wantsHBar;
        placeScrollBars();
    }
    update();
    // One change is announced at most: new rows outrank a moved highlight.
    announceListChange(*this, rows_ != previous                ? ListChange::Rows
                              : selection_ != previousSelection ? ListChange::Highlight
                                                                : ListChange::None);
}

// ---- geometry

int ListControl::rowHeight() const { return std::max(fontMetrics().height(), units_.toPixelsY(8)); }

int ListControl::headerHeight() const { return std::max(fontMetrics().height() + 4, units_.toPixelsY(10)); }

int ListControl::columnsWidth() const
{
    int width = 0;
    for (const ListColumn& c : columns_)
        width += units_.toPixelsX(c.width);
    return width;
}

// The space inside the frame, below the header and beside the bars that are not hidden. It reads
// the bars' geometry, so it is right only once placeScrollBars() has set that.
QRect ListControl::rowsArea() const
{
    QRect area = rect().adjusted(frameWidth, frameWidth + headerHeight(), -frameWidth, -frameWidth);
    if (!vbar_->isHidden())
        area.setRight(vbar_->geometry().left() - 1);
    if (!hbar_->isHidden())
        area.setBottom(hbar_->geometry().top() - 1);
    return area;
}

// Counts whole rows: an area 100 pixels high with rows of 16 gives 6, though paintRows() also
// draws the part of a seventh. The minimum of 1 holds even when the widget is too small for a row.
int ListControl::visibleRows() const { return std::max(1, rowsArea().height() / rowHeight()); }

QString ListControl::cellText(int row, int column) const
{
    if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1 || column > static_cast<int>(rows_[row - 1].size()))
        return {};
    return rows_[row - 1][column - 1];
}

QString ListControl::columnHeader(int column) const
{
    return column < 1 || column > columnCount() ? QString() : toQString(columns_[column - 1].header);
}

// The result follows the horizontal scroll and is not clipped, so it may lie outside the widget.
// With columns of 40, 60 and 50 pixels and an offset of 10, column 3 starts 90 pixels from the
// left of the area. A column that does not exist gets width 0.
QRect ListControl::cellRect(int row, int column) const
{
    const QRect line = row == 0 ? QRect(rowsArea().left(), frameWidth, rowsArea().width(), headerHeight()) : rowRect(row);
    int x = line.left() - hOffset_;
    for (int i = 1; i < column && i <= columnCount(); ++i)
        x += units_.toPixelsX(columns_[i - 1].width);
    const int width = column >= 1 && column <= columnCount() ? units_.toPixelsX(columns_[column - 1].width) : 0;
    return QRect(x, line.top(), width, line.height());
}

// Plain arithmetic from the row number, with no check that such a row exists or lies within the
// area.
QRect ListControl::rowRect(int row) const
{
    const QRect area = rowsArea();
    return QRect(area.left(), area.top() + (row - 1) * rowHeight(), area.width(), rowHeight());
}

// With rows of 16 pixels, a point 35 pixels below the top of the area is in row 35 / 16 + 1 = 3.
// The empty space below the last row gives 0.
int ListControl::rowAt(const QPoint& point) const
{
    const QRect area = rowsArea();
    if (!area.contains(point))
        return 0;
    const int row = (point.y() - area.top()) / rowHeight() + 1;
    return row <= static_cast<int>(rows_.size()) ? row : 0;
}

void ListControl::placeScrollBars()
{
    const int vw = vbar_->sizeHint().width();
    const int hh = hbar_->sizeHint().height();
    // The horizontal bar shows only when it is wanted and the columns do not fit beside the
    // vertical one. This is decided first, as the vertical bar's height and rowsArea() depend on
    // it.
    hbar_->setVisible(wantsHBar_ && columnsWidth() > width() - 2 * frameWidth - (vbar_->isHidden() ? 0 : vw));
    const QRect inner = rect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth);
    vbar_->setGeometry(inner.right() - vw + 1, inner.top(), vw, inner.height() - (hbar_->isHidden() ? 0 : hh));
    hbar_->setGeometry(inner.left(), inner.bottom() - hh + 1, inner.width() - (vbar_->isHidden() ? 0 : vw), hh);
    // The range needs the final rowsArea(), so it comes after both setGeometry() calls. If the
    // range shrinks below the present value, Qt lowers the value and onHorizontalScroll() takes
    // over the new offset.
    hbar_->setRange(0, std::max(0, columnsWidth() - rowsArea().width()));
    hbar_->setPageStep(std::max(1, rowsArea().width()));
    reportRows();
}

void ListControl::reportRows()
{
    const int rows = visibleRows();
    // Only a changed count is sent. The starting value of -1 cannot match a real count, so the
    // first one is sent whatever it is.
    if (rows == reportedRows_)
        return;
    reportedRows_ = rows;
    link_.reportRows(rows);
}

void ListControl::resizeEvent(QResizeEvent*) { placeScrollBars(); }

void ListControl::changeEvent(QEvent* event)
{
    // Row and header heights come from the font, so a new font changes how many rows fit.
    if (event->type() == QEvent::FontChange)
        placeScrollBars();
    QWidget::changeEvent(event);
}

// ---- painting

void ListControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    paintRows(painter);
    paintHeader(painter);
    // The frame goes last, over the edges. The rectangle is one pixel smaller each way because the
    // outline is drawn one pixel beyond its right and bottom.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ListControl::paintHeader(QPainter& painter) const
{
    const QRect area = rowsArea();
    QRect header(area.left(), frameWidth, area.width(), headerHeight());
    painter.save();
    painter.setClipRect(header);
    // An empty section over the full width first, so the header also fills the space to the right
    // of the last column.
    QStyleOptionHeader blank;
    blank.initFrom(this);
    blank.rect = header;
    style()->drawControl(QStyle::CE_HeaderSection, &blank, &painter, this);
    int x = header.left() - hOffset_;
    for (const ListColumn& column : columns_) {
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = QRect(x, header.top(), units_.toPixelsX(column.width), header.height());
        option.text = toQString(column.header);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
        // The text is written by paintCell(), so a heading has the same indent and alignment as
        // the cells below it.
        paintCell(painter, column, option.rect, option.text);
        x += option.rect.width();
    }
    painter.restore();
}

void ListControl::paintRows(QPainter& painter) const
{
    const QRect area = rowsArea();
    painter.save();
    painter.setClipRect(area);
    const bool usable = isEnabled();
    // Stops at the first row that starts below the area; a row that is partly visible is drawn and
    // clipped.
    for (int r = 1; r <= static_cast<int>(rows_.size()) && rowRect(r).top() <= area.bottom(); ++r) {
        const QRect line = rowRect(r);
        // A disabled list shows no highlight, though selection_ keeps its value.
        const bool highlighted = r == selection_ && usable;
        if (highlighted)
            painter.fillRect(line, palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        painter.setPen(palette().color(usable ? QPalette::Active : QPalette::Disabled,
                                       highlighted ? QPalette::HighlightedText : QPalette::Text));
        int x = line.left() - hOffset_;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const QRect cell(x, line.top(), units_.toPixelsX(columns_[i].width), line.height());
            paintCell(painter, columns_[i], cell, rows_[r - 1][i]);
            x += cell.width();
        }
    }
    // The lines at the right edges of the columns that ask for one.
    painter.setPen(palette().color(QPalette::Mid));
    // These lines run the full height of the area, also where there are no rows. Each takes the
    // last pixel column of its list column.
    int x = area.left() - hOffset_;
    for (const ListColumn& column : columns_) {
        x += units_.toPixelsX(column.width);
        if (column.rightLine)
            painter.drawLine(x - 1, area.top(), x - 1, area.bottom());
    }
    painter.restore();
}

void ListControl::paintCell(QPainter& painter, const ListColumn& column, const QRect& cell, const QString& text) const
{
    // The indent is taken from both sides, so centred text stays centred in its column.
    const int indent = units_.toPixelsX(column.indent) + 1;
    QRect inner = cell.adjusted(indent, 0, -indent, 0);
    const Qt::Alignment h = column.align == Align::Right    ? Qt::AlignRight
                            : column.align == Align::Center ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    painter.drawText(inner, int(h | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

// ---- input

void ListControl::keyPressEvent(QKeyEvent* event)
{
    const KeyPress key = keyPressOf(*event);
    // Keys without a code or character, and Tab, are left to QWidget. The mask removes the Shift,
    // Ctrl and Alt bits, so Tab is recognised with those held too.
    if ((key.code == 0 && key.character == 0) || (key.code & 0xFF) == Key::Tab)
        return QWidget::keyPressEvent(event);
    link_.send([key](Window& w, int f) { input::key(w, f, key.code, key.character); });
    event->accept();
}

void ListControl::wheelEvent(QWheelEvent* event)
{
    // A notch is 120 units, and fine wheels send less at a time. Three steps of 50 add up to 150:
    // one notch is sent and 30 stay for later. Division rounds towards zero, so scrolling the
    // other way works alike.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0)
        link_.send([notches](Window& w, int f) { input::wheel(w, f, notches); });
    event->accept();
}

void ListControl::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken before the click is sent and with whichever button was pressed; only the left
    // one picks a row.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    if (const int row = rowAt(event->position().toPoint()))
        link_.send([row](Window& w, int f) { input::clickRow(w, f, row); });
}

void ListControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers an ordinary press before the double click, so the procedure has normally had
    // clickRow for the first press.
    const int row = rowAt(event->position().toPoint());
    if (row)
        link_.send([row](Window& w, int f) { input::doubleClickRow(w, f, row); });
}

void ListControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    link_.send([](Window& w, int f) { input::focus(w, f); }, WhileSyncing::Drop);
    update();
    // The widget's own focus is told to readers after this event; the highlighted row is told
    // after that, or a reader stays on the table and says nothing of the row the user is on.
    QMetaObject::invokeMethod(
        this, [this] { announceListChange(*this, ListChange::Focus); }, Qt::QueuedConnection);
}

bool ListControl::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the scroll bar scrolls the list the same way as over its rows.
    if (watched == vbar_ && event->type() == QEvent::Wheel) {
        // Returning true keeps the event from the bar, which would otherwise scroll by itself as
        // well.
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Qt has already moved the slider position when this runs, but has not yet made it the value.
// Putting it back to thumb_ therefore cancels the step, and only the event goes out.
void ListControl::onScrollAction(int action)
{
    input::ScrollAction scroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        scroll = input::ScrollAction::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        scroll = input::ScrollAction::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        scroll = input::ScrollAction::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        scroll = input::ScrollAction::PageDown;
        break;
    default:
        return; // dragging: the thumb follows the mouse until it is released
    }
    // The thumb stays where the procedure put it; the procedure moves it after refilling.
    vbar_->setSliderPosition(thumb_);
    link_.send([scroll](Window& w, int f) { input::scrollBar(w, f, scroll); });
}

void ListControl::onThumbReleased()
{
    // The position is sent once, when the mouse lets go; the steps of the drag itself are ignored
    // in onScrollAction().
    const int position = vbar_->sliderPosition();
    link_.send([position](Window& w, int f) { input::scrollBar(w, f, input::ScrollAction::Thumb, position); });
}

void ListControl::onHorizontalScroll(int value)
{
    // Header, rows and cellRect() all subtract this offset, so they move together.
    hOffset_ = value;
    update();
}

} // namespace rt::qt
