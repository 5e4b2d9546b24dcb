#include "browse/PageList.h"

#include <QString>
#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/Errors.h"
#include "core/Runtime.h"
#include "core/Transitions.h"
#include "core/Window.h"

namespace zavo {

namespace {
constexpr int Forward = 1;
constexpr int Backward = -1;
constexpr int IndicatorTop = 0;
constexpr int IndicatorMiddle = 50;
constexpr int IndicatorBottom = 100;
} // namespace

std::atomic<long> PageList::quickScanCommands_{0};

PageList::PageList(Layout layout, ProcedureState& state) : layout_(std::move(layout)), state_(state) {}

void PageList::attach(rt::Window& window)
{
    window_ = &window;
    window.setSource(layout_.listField, this);
}

// ---- the row buffer

void PageList::makeRow()
{
    PageRow& row = page_.buffer();
    const char* record = layout_.record();
    row.columns.clear();
    for (const Column& c : layout_.columns)
        row.columns.append(record + c.offset, c.width);
    row.position = layout_.file->position(*layout_.key);
}

void PageList::restoreBuffer()
{
    const PageRow& row = page_.buffer();
    // A row buffer that never held a row has nothing to give back.
    if (row.columns.empty())
        return;
    char* record = layout_.record();
    std::size_t at = 0;
    for (const Column& c : layout_.columns) {
        std::memcpy(record + c.offset, row.columns.data() + at, c.width);
        at += c.width;
    }
}

// ---- the page

int PageList::highlighted() const
{
    return std::clamp(window_->selection(layout_.listField), 1, std::max(1, page_.count()));
}

void PageList::highlight(int row) { window_->setSelection(layout_.listField, row); }

void PageList::readHighlighted() { page_.get(highlighted()); }

void PageList::removeHighlighted() { page_.remove(highlighted()); }

int PageList::pageRows() const { return std::max(1, window_->rowCount(layout_.listField)); }

bool PageList::inRange() const { return !layout_.range.contains || layout_.range.contains(); }

void PageList::toRangeStart()
{
    if (layout_.range.toStart)
        layout_.range.toStart();
    else
        layout_.file->set(*layout_.key);
}

void PageList::toRangeEnd()
{
    // Reading backward right after setting key order starts at the key's last entry.
    if (layout_.range.toEnd)
        layout_.range.toEnd();
    else
        layout_.file->set(*layout_.key);
}

int PageList::rowWithPosition(const std::string& position) const
{
    for (int row = 1; row <= page_.count(); ++row)
        if (page_.at(row).position == position)
            return row;
    // The target went away between the reads: its successor is the first row.
    return 1;
}

void PageList::quickScan(bool on)
{
    layout_.file->send(on ? "QUICKSCAN=on" : "QUICKSCAN=off");
    ++quickScanCommands_;
    quickScanOn_ = on;
}

void PageList::showEmpty()
{
    assert(isEmpty() && "the list shows EMPTY only with no row in its page");
    rt::transition(shown_, {Shown::Empty, Shown::Filled}, Shown::Empty);
    layout_.clearBuffer();
    window_->disable(layout_.listField);
    for (int field : layout_.disabledWhileEmpty)
        window_->disable(field);
}

void PageList::showFilled(int row)
{
    assert(!isEmpty() && "the list shows FILLED only with rows in its page");
    rt::transition(shown_, {Shown::Empty, Shown::Filled}, Shown::Filled);
    window_->enable(layout_.listField);
    row = std::clamp(row, 1, page_.count());
    highlight(row);
    page_.get(row);
    restoreBuffer();
    for (int field : layout_.disabledWhileEmpty)
        window_->enable(field);
}

void PageList::positionPast(const std::string& position, int direction, int rowsToFill)
{
    rt::DataFile& file = *layout_.file;
    // The fill that follows reads on from where this read stopped: with the quick scan on
    // already, the step and the fill come from one read-ahead of the file.
    if (rowsToFill > 1)
        quickScan(true);
    file.reset(*layout_.key, position);
    direction == Forward ? file.next() : file.previous();
    if (rt::errorCode() == 0 && file.position(*layout_.key) != position)
        file.reset(*layout_.key, position);
}

// ---- fills

void PageList::fill(int direction)
{
    if (rowsWanted_ > 1 && !quickScanOn_)
        quickScan(true);
    const int limit = pageRows();
    while (rowsWanted_ != 0) {
        direction == Forward ? layout_.file->next() : layout_.file->previous();
        if (rt::errorCode() != 0)
            break;
        if (!inRange()) {
            // The read left a record of another range in the buffer: put back the nearest row.
            if (!isEmpty()) {
                page_.get(direction == Forward ? page_.count() : 1);
                restoreBuffer();
            }
            break;
        }
        while (page_.count() >= limit)
            page_.remove(direction == Forward ? 1 : page_.count());
        --rowsWanted_;
        makeRow();
        if (direction == Forward)
            page_.add();
        else
            page_.addAt(1);
    }
    if (quickScanOn_)
        quickScan(false);
}

void PageList::fillForward() { fill(Forward); }

void PageList::fillBackward() { fill(Backward); }

// ---- reload, locate, fetch

void PageList::reload()
{
    WaitCursor wait;
    const bool wasEmpty = isEmpty();
    if (!wasEmpty) {
        page_.get(1);
        layout_.file->reset(*layout_.key, page_.buffer().position);
    } else {
        toRangeStart();
    }
    page_.free();
    rowsWanted_ = pageRows();
    indicator_ = IndicatorMiddle;
    fillForward();
    if (!wasEmpty && rowsWanted_ > 0) {
        // The end came too soon: top the page up from above its first row. When no row was
        // read, the row buffer still holds the former first row.
        if (!isEmpty())
            page_.get(1);
        positionPast(page_.buffer().position, Backward, rowsWanted_);
        indicator_ = IndicatorBottom;
        fillBackward();
    }
    if (rowsWanted_ > 0)
        indicator_ = IndicatorTop;
    if (isEmpty())
        showEmpty();
    else
        showFilled(window_->selection(layout_.listField));
}

void PageList::locate()
{
    WaitCursor wait;
    rt::DataFile& file = *layout_.file;
    page_.free();
    const std::string current = file.position(*layout_.key);
    if (!current.empty())
        file.reset(*layout_.key, current);
    else
        file.setFromBuffer(*layout_.key);
    // The record to highlight is the first one read from here, when it is in range; it is
    // also the first row of the fill, so one read serves for both.
    rowsWanted_ = pageRows();
    indicator_ = IndicatorMiddle;
    fillForward();
    locateTarget_ = isEmpty() ? std::string() : page_.at(1).position;
    if (rowsWanted_ > 0) {
        indicator_ = IndicatorBottom;
        if (isEmpty()) {
            toRangeEnd();
        } else {
            page_.get(1);
            positionPast(page_.buffer().position, Backward, rowsWanted_);
        }
        fillBackward();
        if (rowsWanted_ > 0)
            indicator_ = IndicatorTop;
    }
    if (isEmpty())
        showEmpty();
    else
        showFilled(locateTarget_.empty() ? page_.count() : rowWithPosition(locateTarget_));
}

void PageList::fetchHighlighted()
{
    if (isEmpty())
        return;
    readHighlighted();
    layout_.file->reget(*layout_.key, page_.buffer().position);
    // The row's record is gone (another station deleted it): leave no other record current,
    // so that a change or delete that follows cannot land on a neighbour instead.
    if (rt::errorCode() != 0)
        layout_.file->forgetCurrent();
}

// ---- scrolling

void PageList::scrollUp()
{
    if (isEmpty())
        return;
    if (const int row = highlighted(); row > 1) {
        highlight(row - 1);
    } else {
        page_.get(1);
        positionPast(page_.buffer().position, Backward);
        rowsWanted_ = 1;
        fillBackward();
        indicator_ = rowsWanted_ > 0 ? IndicatorTop : IndicatorMiddle;
    }
    postNewSelection();
}

void PageList::scrollDown()
{
    if (isEmpty())
        return;
    if (const int row = highlighted(); row < page_.count()) {
        highlight(row + 1);
    } else {
        page_.get(page_.count());
        positionPast(page_.buffer().position, Forward);
        rowsWanted_ = 1;
        fillForward();
        indicator_ = rowsWanted_ > 0 ? IndicatorBottom : IndicatorMiddle;
    }
    postNewSelection();
}

void PageList::pageUp()
{
    if (isEmpty())
        return;
    const int row = highlighted();
    page_.get(1);
    rowsWanted_ = pageRows();
    positionPast(page_.buffer().position, Backward, rowsWanted_);
    fillBackward();
    if (rowsWanted_ == 0) {
        indicator_ = IndicatorMiddle; // the highlight keeps its number: a page back in the file
    } else {
        highlight(std::max(1, row - rowsWanted_));
        indicator_ = IndicatorTop;
    }
    postNewSelection();
}

void PageList::pageDown()
{
    if (isEmpty())
        return;
    const int row = highlighted();
    page_.get(page_.count());
    rowsWanted_ = pageRows();
    positionPast(page_.buffer().position, Forward, rowsWanted_);
    fillForward();
    if (rowsWanted_ == 0) {
        indicator_ = IndicatorMiddle;
    } else {
        highlight(std::min(row + rowsWanted_, page_.count()));
        indicator_ = IndicatorBottom;
    }
    postNewSelection();
}

void PageList::toTop()
{
    if (isEmpty())
        return;
    page_.free();
    highlight(1);
    reload();
    indicator_ = IndicatorTop;
    postNewSelection();
}

void PageList::toBottom()
{
    if (isEmpty())
        return;
    {
        WaitCursor wait;
        page_.free();
        toRangeEnd();
        rowsWanted_ = pageRows();
        fillBackward();
        highlight(page_.count());
        indicator_ = page_.count() >= pageRows() ? IndicatorBottom : IndicatorTop;
    }
    postNewSelection();
}

rt::EndTurn PageList::thumbDragged()
{
    const int thumb = window_->thumb(layout_.listField);
    if (thumb <= 1)
        window_->post(rt::Event::ScrollTop, layout_.listField);
    else if (thumb >= 100)
        window_->post(rt::Event::ScrollBottom, layout_.listField);
    else
        return rt::EndTurn::Cycle; // a coarse list has no middle to jump to: nothing moves
    return rt::EndTurn::Default;
}

// ---- selection and refresh

void PageList::postNewSelection()
{
    if (selectionPending_)
        return;
    selectionPending_ = true;
    window_->post(rt::Event::NewSelection, layout_.listField);
}

void PageList::newSelection()
{
    selectionPending_ = false;
    if (!isEmpty())
        restoreBuffer();
    refresh();
}

void PageList::refresh()
{
    const int focus = window_->focus();
    if (state_.forceRefresh || isEmpty()) {
        // No read between the two commands: the driver only hears that a scan may follow.
        quickScan(true);
        quickScan(false);
        reload();
    } else {
        readHighlighted();
        restoreBuffer();
        if (!inRange()) {
            // The range moved under the page (the owner's record changed): start it afresh.
            page_.free();
            quickScan(true);
            quickScan(false);
            reload();
        }
    }
    window_->setThumb(layout_.listField, indicator_);
    window_->display();
    state_.forceRefresh = false;
    if (window_->focus() != focus)
        window_->select(focus);
}

rt::EndTurn PageList::handleListEvent(int event)
{
    assert(shown_ == (isEmpty() ? Shown::Empty : Shown::Filled) && "what the list shows is what its page holds");
    switch (event) {
    case rt::Event::NewSelection:
        newSelection();
        break;
    case rt::Event::ScrollUp:
        scrollUp();
        break;
    case rt::Event::ScrollDown:
        scrollDown();
        break;
    case rt::Event::PageUp:
        pageUp();
        break;
    case rt::Event::PageDown:
        pageDown();
        break;
    case rt::Event::ScrollTop:
        toTop();
        break;
    case rt::Event::ScrollBottom:
        toBottom();
        break;
    case rt::Event::ScrollDrag:
        return thumbDragged();
    default:
        break;
    }
    return rt::EndTurn::Default;
}

std::vector<std::string> PageList::cells(int row) const
{
    std::vector<std::string> out;
    if (row < 1 || row > page_.count())
        return out;
    const std::string& columns = page_.at(row).columns;
    std::size_t at = 0;
    for (int i = 0; i < layout_.shownColumns && i < static_cast<int>(layout_.columns.size()); ++i) {
        const std::size_t width = layout_.columns[i].width;
        out.push_back(columns.substr(at, width));
        at += width;
    }
    return out;
}

// ---- helpers

WaitCursor::WaitCursor() : previous_(rt::cursor()) { rt::setCursor(rt::Stock::WaitCursor); }

WaitCursor::~WaitCursor() { rt::setCursor(previous_); }

std::string keyCharacter(int c)
{
    // Control characters (Backspace and the like) are keys without a character here.
    if (c <= ' ' || c == 0x7F || c > 0x10FFFF)
        return {};
    const char32_t character = static_cast<char32_t>(c);
    return QString::fromUcs4(&character, 1).toStdString();
}

} // namespace zavo
