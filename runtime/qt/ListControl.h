#pragma once
// A list control over the runtime's ListSource: a header, the rows of the procedure's page,
// the highlighted row and a vertical scroll bar whose thumb the procedure places. The list
// never scrolls by itself: keys, the wheel and the scroll bar become the list's events and the
// procedure refills its page.

#include <QWidget>
#include <set>
#include <vector>

#include "Controls.h"
#include "Resources.h"
#include "core/ListFormat.h"

class QScrollBar;

namespace rt::qt {

class ListControl : public QWidget, public ControlWidget {
    Q_OBJECT
public:
    ListControl(ControlLink link, DialogUnits units, QWidget* parent);

    // Under the baton: columns (parsed once), rows, highlight, thumb and alerted keys.
    void showModel(const Control& control) override;
    QSize defaultSize(const Control& control, const Placing& placing) const override;
    // Rows the list can show at its present size and font.
    int visibleRows() const;
    // The row (from 1) at a point, 0 outside the rows.
    int rowAt(const QPoint& point) const;
    QRect rowRect(int row) const;
    QScrollBar* scrollBar() const { return vbar_; }
    int highlighted() const { return selection_; }
    // What is shown, as a screen reader reads it (rows and columns from 1).
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    QString cellText(int row, int column) const;
    QString columnHeader(int column) const;
    // A cell's rectangle; row 0 is the header.
    QRect cellRect(int row, int column) const;
    int headerHeight() const;
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onScrollAction(int action);
    void onThumbReleased();
    void onHorizontalScroll(int value);
    void placeScrollBars();
    void reportRows();
    int columnsWidth() const;
    QRect rowsArea() const;
    void paintHeader(QPainter& painter) const;
    void paintRows(QPainter& painter) const;
    void paintCell(QPainter& painter, const ListColumn& column, const QRect& cell, const QString& text) const;

    ControlLink link_;
    DialogUnits units_;
    QScrollBar* vbar_;
    QScrollBar* hbar_;
    bool wantsHBar_ = false;
    std::string format_;
    std::vector<ListColumn> columns_;
    std::vector<std::vector<QString>> rows_;
    int selection_ = 0;
    int thumb_ = 0;
    int hOffset_ = 0;
    int wheelRemainder_ = 0;
    int reportedRows_ = -1;
};

} // namespace rt::qt
