/*
 * Links a top-level widget to its owner through Qt's transient parents, and later walks those same
 * links to find the windows that come forward with an owner.
 */
#include "Ownership.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace rt::qt {

namespace {
bool ownedBy(const QWindow* window, const QWindow* owner)
{
    // Climbs the whole chain, so a box over a form over the frame counts as owned by the frame
    // too.
    for (const QWindow* w = window->transientParent(); w; w = w->transientParent())
        if (w == owner)
            return true;
    return false;
}
} // namespace

void ownBy(QWidget& window, const QWidget* owner)
{
    if (!owner || !owner->window()->windowHandle())
        return;
    window.winId(); // the native window, so the owner is known when it is mapped
    window.windowHandle()->setTransientParent(owner->window()->windowHandle());
}

void raiseOwned(const QWidget& owner, bool activateNewest)
{
    const QWindow* ownerWindow = owner.window()->windowHandle();
    if (!ownerWindow)
        return;
    QWidget* newest = nullptr;
    // Top-level widgets come in creation order.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowHandle() || !ownedBy(w->windowHandle(), ownerWindow))
            continue;
        w->raise();
        // A splash screen or a window that refuses focus is still raised, but is not picked for
        // the keyboard.
        if (!(w->windowFlags() & Qt::WindowDoesNotAcceptFocus) && w->windowType() != Qt::SplashScreen)
            newest = w;
    }
    if (newest && activateNewest)
        newest->activateWindow();
}

} // namespace rt::qt
