#pragma once
// The frame's status bar: one sunken zone per defined width (-1 stretches), showing the
// window's status texts; menu and control help goes to the first zone while it is shown.

#include <QString>
#include <string>
#include <vector>

#include "Resources.h"

class QLabel;
class QMainWindow;

namespace rt {
class Window;
}

namespace rt::qt {

class StatusBar {
public:
    // No bar at all when the window defines no zones. Zones are "ZavoStatus1".. from the left.
    StatusBar(QMainWindow& main, const Window& window, DialogUnits units);

    void sync(const Window& window);
    // An empty text brings the zone's own text back.
    void showHelpText(const QString& text);

private:
    std::vector<QLabel*> zones_;
    std::vector<std::string> texts_;
};

} // namespace rt::qt
