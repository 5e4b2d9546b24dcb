/*
 * Answers a screen reader's questions from the list's present state and sends events when its
 * rows, highlight or focus change. Cells are created on demand, registered with Qt and remembered
 * by id under their row and column; a table model change or the table's end deletes them. The list
 * counts rows and columns from 1, with 0 as the header row, while the table and its cells count
 * from 0, with -1 as the header, so calls between them shift by one.
 */
#include "AccessibleList.h"

#include <QWidget>
#include <QWindow>

#include "ListControl.h"

namespace rt::qt {

namespace {
AccessibleList* accessibleOf(ListControl& list)
{
    return dynamic_cast<AccessibleList*>(QAccessible::queryAccessibleInterface(&list));
}
} // namespace

void announceListChange(ListControl& list, ListChange change)
{
    if (change == ListChange::None || !QAccessible::isActive())
        return;
    AccessibleList* table = accessibleOf(list);
    if (!table)
        return;
    // The reset must go out before cellAt below: Qt passes it to modelChange, which deletes the
    // cached cells, and a highlighted cell fetched earlier would dangle.
    if (change == ListChange::Rows) {
        QAccessibleTableModelChangeEvent reset(&list, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset); // drops the cells of the old rows
    }
    // With highlighted() at 3 this is cell (2, 0); with no highlighted row there is no cell to
    // announce.
    QAccessibleInterface* highlighted = list.highlighted() > 0 ? table->cellAt(list.highlighted() - 1, 0) : nullptr;
    if (!highlighted)
        return;
    if (change != ListChange::Focus) {
        QAccessibleEvent selection(highlighted, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
    // A reader follows the focused cell: the highlighted row is what the user is on.
    if (list.hasFocus()) {
        QAccessibleEvent focus(highlighted, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// ---- AccessibleList

AccessibleList::AccessibleList(ListControl* list) : QAccessibleWidget(list, QAccessible::Table) {}

// The cells belong to Qt's registry, so they would outlive the table if they were not dropped
// here.
AccessibleList::~AccessibleList() { dropCells(); }

ListControl* AccessibleList::list() const { return static_cast<ListControl*>(widget()); }

void* AccessibleList::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: the caller gets a void pointer and reads it as the table base, which lies
    // apart from the widget base in this object.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

int AccessibleList::rowCount() const { return list()->rowCount(); }

int AccessibleList::columnCount() const { return list()->columnCount(); }

// The header row counts as one more: 3 columns and 4 rows give 15 children.
int AccessibleList::childCount() const { return columnCount() * (rowCount() + 1); }

QAccessibleInterface* AccessibleList::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= childCount())
        return nullptr;
    // With 3 columns, index 1 gives the header of column 1 (row -1) and index 7 gives row 1,
    // column 1; indexOfChild reverses this.
    return cachedCell(index / columns - 1, index % columns);
}

int AccessibleList::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* cell = dynamic_cast<const AccessibleListCell*>(child);
    if (!cell || cell->table() != this)
        return -1;
    return (cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
}

QAccessibleInterface* AccessibleList::childAt(int x, int y) const
{
    const QPoint local = list()->mapFromGlobal(QPoint(x, y));
    for (int column = 1; column <= columnCount(); ++column) {
        if (list()->cellRect(0, column).contains(local))
            return headerAt(column - 1);
        if (const int row = list()->rowAt(local); row > 0 && list()->cellRect(row, column).contains(local))
            return cellAt(row - 1, column - 1);
    }
    return nullptr;
}

QAccessibleInterface* AccessibleList::focusChild() const
{
    if (!list()->hasFocus() || list()->highlighted() < 1)
        return nullptr;
    return cellAt(list()->highlighted() - 1, 0);
}

QAccessibleInterface* AccessibleList::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cachedCell(row, column);
}

QAccessibleInterface* AccessibleList::headerAt(int column) const
{
    return column < 0 || column >= columnCount() ? nullptr : cachedCell(-1, column);
}

QAccessibleInterface* AccessibleList::cachedCell(int row, int column) const
{
    const auto key = std::make_pair(row, column);
    // An id may outlive its cell: Qt then returns null for it, and a new cell takes over the
    // entry.
    if (auto it = cells_.find(key); it != cells_.end())
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second))
            return cell;
    auto* cell = new AccessibleListCell(list(), row, column);
    // Registering hands the cell to Qt, so it is freed through deleteAccessibleInterface in
    // dropCells and not with delete.
    cells_[key] = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

void AccessibleList::dropCells()
{
    for (const auto& [key, id] : cells_)
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
}

void AccessibleList::modelChange(QAccessibleTableModelChangeEvent*) { dropCells(); }

bool AccessibleList::isRowSelected(int row) const { return row >= 0 && row + 1 == list()->highlighted() && row < rowCount(); }

int AccessibleList::selectedRowCount() const { return selectedRows().size(); }

QList<int> AccessibleList::selectedRows() const
{
    // Without a highlight the row is -1, which isRowSelected refuses, so the result is empty.
    const int row = list()->highlighted() - 1;
    return isRowSelected(row) ? QList<int>{row} : QList<int>{};
}

int AccessibleList::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> AccessibleList::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows())
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cellAt(row, column));
    return cells;
}

QString AccessibleList::columnDescription(int column) const { return list()->columnHeader(column + 1); }

// ---- AccessibleListCell

AccessibleList* AccessibleListCell::tableOf() const
{
    // Looked up on each call instead of stored, so a cell keeps no pointer to a table that is
    // gone.
    return list_ ? dynamic_cast<AccessibleList*>(QAccessible::queryAccessibleInterface(list_.data())) : nullptr;
}

bool AccessibleListCell::isValid() const
{
    // A reader may still hold a cell after the list has shrunk: with 5 rows, row 4 is the last
    // valid one. Row -1, the header, does not depend on the row count.
    return list_ && row_ >= -1 && row_ < list_->rowCount() && column_ >= 0 && column_ < list_->columnCount();
}

QWindow* AccessibleListCell::window() const { return list_ ? list_->window()->windowHandle() : nullptr; }

QAccessibleInterface* AccessibleListCell::parent() const { return tableOf(); }

QString AccessibleListCell::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return {};
    return row_ < 0 ? list_->columnHeader(column_ + 1) : list_->cellText(row_ + 1, column_ + 1);
}

QRect AccessibleListCell::rect() const
{
    if (!isValid())
        return {};
    const QRect local = list_->cellRect(row_ + 1, column_ + 1);
    return QRect(list_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role AccessibleListCell::role() const { return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }

QAccessible::State AccessibleListCell::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    // Clipped to the widget, so a cell scrolled out of view or without size is reported invisible
    // and offscreen.
    const QRect shown = list_->rect().intersected(list_->cellRect(row_ + 1, column_ + 1));
    state.invisible = !list_->isVisible() || shown.isEmpty();
    state.offscreen = state.invisible;
    state.disabled = !list_->isEnabled();
    if (row_ >= 0) {
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        // Only the first cell of the highlighted row has the focus, matching focusChild.
        state.focused = state.selected && column_ == 0 && list_->hasFocus();
    }
    return state;
}

void* AccessibleListCell::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
}

bool AccessibleListCell::isSelected() const { return row_ >= 0 && list_ && row_ + 1 == list_->highlighted(); }

QList<QAccessibleInterface*> AccessibleListCell::columnHeaderCells() const
{
    AccessibleList* table = tableOf();
    // A header cell has no header of its own and gets an empty list.
    QAccessibleInterface* header = table && row_ >= 0 ? table->headerAt(column_) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

} // namespace rt::qt
