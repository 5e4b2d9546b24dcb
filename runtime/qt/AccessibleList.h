#pragma once
// The list control as a screen reader reads it: an accessible table of the rows the list shows
// now, with the header's column names as column headers and the highlighted row selected. The
// list paints its rows itself, so without this it is an empty box to assistive technology.
//
// Children, in order: one column header per column, then the cells row by row. Cells are made
// when a reader asks for them and dropped when the rows change, so a row that scrolled into
// view is a new object to the reader and is spoken again.

#include <QAccessibleWidget>
#include <QPointer>
#include <map>

namespace rt::qt {

class ListControl;

enum class ListChange {
    None,      // nothing a reader hears changed
    Rows,      // the page was refilled (the highlight may have moved with it)
    Highlight, // another row is highlighted
    Focus,     // the list took the focus
};

// Tells a screen reader what changed in `list`; costs nothing while no reader listens.
void announceListChange(ListControl& list, ListChange change);

class AccessibleList : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleList(ListControl* list);
    ~AccessibleList() override;

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override { return QAccessible::Table; }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface; rows and columns from 0, as readers count them
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    // The procedure moves the highlight; a reader cannot.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The column header of `column`.
    QAccessibleInterface* headerAt(int column) const;

private:
    ListControl* list() const;
    // Row -1 is the header.
    QAccessibleInterface* cachedCell(int row, int column) const;
    void dropCells();

    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

// One cell (or, in row -1, one column header) of an AccessibleList.
class AccessibleListCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    AccessibleListCell(ListControl* list, int row, int column) : list_(list), row_(row), column_(column) {}

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    AccessibleList* tableOf() const;

    QPointer<ListControl> list_;
    int row_;
    int column_;
};

} // namespace rt::qt
