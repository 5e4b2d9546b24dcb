#pragma once
// The frame's menu bar from its definition: menus, items, check marks that show their
// variables, and the Window menu's list of open documents.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

#include "core/Model.h"

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QMdiSubWindow;

namespace rt {
class Window;
}

namespace rt::qt {

class MenuBar : public QObject {
    Q_OBJECT
public:
    // `chosen` gets the field of each item the user chooses, `documentChosen` the document chosen
    // in the Window menu's list.
    MenuBar(QMainWindow& main, QMdiArea* documents, std::function<void(int field)> chosen,
            std::function<void(QMdiSubWindow*)> documentChosen);

    void build(const std::vector<MenuEntry>& entries);
    // The check marks as the variables hold them (under the baton).
    void syncChecks(Window& window);

private:
    void buildMenu(QMenu* menu, const std::vector<MenuEntry>& entries);
    QAction* menuAction(const MenuEntry& entry, QObject* parent);
    void fillWindowList(QMenu* menu);

    QMainWindow& main_;
    QPointer<QMdiArea> documents_;
    std::function<void(int)> chosen_;
    std::function<void(QMdiSubWindow*)> documentChosen_;
    std::map<int, QAction*> checks_;
};

} // namespace rt::qt
