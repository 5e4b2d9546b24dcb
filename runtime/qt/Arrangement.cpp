#include "Arrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>

namespace rt::qt {

namespace {
const char* const NormalSize = "zavoNormalSize";
bool arranging = false; // an arrangement's own resizes are not the user's
} // namespace

void noteNormalSize(QMdiSubWindow& document)
{
    if (arranging || document.isMinimized() || document.isMaximized() || !document.isVisible())
        return;
    document.setProperty(NormalSize, document.size());
}

void tile(QMdiArea& documents)
{
    const QScopedValueRollback<bool> mark(arranging, true);
    documents.tileSubWindows();
}

void cascade(QMdiArea& documents)
{
    const QScopedValueRollback<bool> mark(arranging, true);
    const QList<QMdiSubWindow*> stack = documents.subWindowList(QMdiArea::StackingOrder);
    QMdiSubWindow* active = documents.activeSubWindow();
    const QSize room = documents.viewport()->size();
    QPoint at(0, 0);
    for (QMdiSubWindow* sub : stack) {
        if (sub->isMinimized() || sub->isHidden())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        const QSize kept = sub->property(NormalSize).toSize();
        const QSize size = kept.isValid() ? kept : sub->size();
        // Each one a caption bar down and to the right of the one below it; back to the corner
        // when the next would leave the work area.
        if (at.x() + size.width() > room.width() || at.y() + size.height() > room.height())
            at = QPoint(0, 0);
        sub->setGeometry(QRect(at, size));
        const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
                         sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
        at += QPoint(step, step);
        sub->raise();
    }
    if (active)
        documents.setActiveSubWindow(active);
}

void arrangeIcons(QMdiArea& documents)
{
    // Minimised windows in a row along the bottom of the work area, from the left.
    int x = 0;
    for (QMdiSubWindow* sub : documents.subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > documents.viewport()->width())
            x = 0;
        sub->move(x, documents.viewport()->height() - size.height());
        x += size.width();
    }
}

} // namespace rt::qt
