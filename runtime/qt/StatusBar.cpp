/*
 * Puts one label per zone into the main window's status bar and keeps it in step with the window's
 * texts; zones_ and texts_ share their indexes, and texts_ remembers the last text taken from the
 * window, so help can cover the first zone and be lifted again.
 */
#include "StatusBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "core/Window.h"

namespace rt::qt {

StatusBar::StatusBar(QMainWindow& main, const Window& window, DialogUnits units)
{
    // QMainWindow creates its bar on the first statusBar() call, so leaving before it keeps the
    // window without one.
    if (window.statusZones().empty())
        return;
    QStatusBar* bar = main.statusBar();
    bar->setSizeGripEnabled(true);
    int n = 0;
    for (int width : window.statusZones()) {
        auto* zone = new QLabel(bar);
        zone->setObjectName(QString("ZavoStatus%1").arg(++n));
        zone->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (width < 0)
            bar->addWidget(zone, 1);
        else {
            zone->setFixedWidth(units.toPixelsX(width));
            bar->addWidget(zone, 0);
        }
        zones_.push_back(zone);
        texts_.emplace_back();
    }
}

void StatusBar::sync(const Window& window)
{
    for (std::size_t i = 0; i < zones_.size(); ++i) {
        const std::string text = window.statusText(static_cast<int>(i));
        // An unchanged text is not written again, so a sync leaves help standing in the first zone
        // until that zone's own text changes.
        if (text == texts_[i])
            continue;
        texts_[i] = text;
        zones_[i]->setText(QString::fromStdString(text));
    }
}

void StatusBar::showHelpText(const QString& text)
{
    if (zones_.empty())
        return;
    zones_[0]->setText(text.isEmpty() ? QString::fromStdString(texts_[0]) : text);
}

} // namespace rt::qt
