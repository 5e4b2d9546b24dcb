/*
 * Builds the main window's menus from a tree of entries and passes the user's choices to two
 * callbacks, one for fields and one for document windows. build() creates the actions and
 * remembers the checkable ones by field. syncChecks() later sets their marks from the window's
 * variables, and the list of open documents is made anew each time its menu is about to show.
 */
#include "MenuBar.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "core/Window.h"

namespace rt::qt {

MenuBar::MenuBar(QMainWindow& main, QMdiArea* documents, std::function<void(int field)> chosen,
                 std::function<void(QMdiSubWindow*)> documentChosen)
    : QObject(&main), main_(main), documents_(documents), chosen_(std::move(chosen)),
      documentChosen_(std::move(documentChosen))
{
}

void MenuBar::build(const std::vector<MenuEntry>& entries) { buildMenu(nullptr, entries); }

// Adds the entries to `menu`, or to the menu bar itself when it is null, and calls itself for each
// submenu.
void MenuBar::buildMenu(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    QMenuBar* bar = main_.menuBar();
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::Menu) {
            QMenu* sub = menu ? menu->addMenu(QString::fromStdString(entry.text)) : bar->addMenu(QString::fromStdString(entry.text));
            sub->setObjectName(QString::fromStdString(entry.use));
            sub->menuAction()->setObjectName(QString::fromStdString(entry.use));
            sub->menuAction()->setStatusTip(QString::fromStdString(entry.help));
            buildMenu(sub, entry.items);
            if (entry.stdAction == StdAction::WindowList) {
                // The named separator marks where the window list starts: fillWindowList() keeps
                // the entries before it and replaces those after it.
                sub->addSeparator()->setObjectName("ZavoWindowList");
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { fillWindowList(sub); });
            }
            continue;
        }
        if (entry.kind == MenuEntry::Kind::Separator) {
            // A separator shows no text and cannot be chosen, whatever its definition says.
            QAction* line = menu ? menu->addSeparator() : bar->addSeparator();
            line->setObjectName(QString::fromStdString(entry.use));
            continue;
        }
        // The parent owns the action, since addAction() does not take it over.
        QAction* action = menuAction(entry, menu ? static_cast<QObject*>(menu) : bar);
        if (menu)
            menu->addAction(action);
        else
            bar->addAction(action);
    }
}

QAction* MenuBar::menuAction(const MenuEntry& entry, QObject* parent)
{
    auto* action = new QAction(QString::fromStdString(entry.text), parent);
    action->setObjectName(QString::fromStdString(entry.use));
    action->setStatusTip(QString::fromStdString(entry.help));
    const int field = entry.field;
    if (entry.kind == MenuEntry::Kind::Check) {
        action->setCheckable(true);
        checks_[field] = action;
    }
    connect(action, &QAction::triggered, this, [this, action, field] {
        // A check mark shows the variable, which the procedure flips: undo Qt's own toggle.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        chosen_(field);
    });
    return action;
}

void MenuBar::syncChecks(Window& window)
{
    // Only a value of "1" counts as checked; a missing entry or binding shows no mark.
    // setChecked() does not emit triggered, so chosen_ is not called from here.
    for (auto& [field, action] : checks_) {
        const MenuEntry* entry = window.menuEntry(field);
        const bool checked = entry && entry->binding && entry->binding.get() == "1";
        if (action->isChecked() != checked)
            action->setChecked(checked);
    }
}

void MenuBar::fillWindowList(QMenu* menu)
{
    bool listing = false;
    for (QAction* a : menu->actions()) {
        // The flag is raised after this test, so the separator itself stays. actions() returns a
        // copy of the list, so removing entries does not disturb the loop.
        if (listing)
            menu->removeAction(a), a->deleteLater();
        listing = listing || a->objectName() == "ZavoWindowList";
    }
    if (!documents_)
        return;
    int n = 0;
    for (QMdiSubWindow* sub : documents_->subWindowList()) {
        // The number serves as the shortcut key: a second document titled Invoice becomes "&2
        // Invoice".
        QAction* a = menu->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == documents_->activeSubWindow());
        // The guarded pointer becomes null if the document is destroyed before its entry is
        // chosen, and the choice then does nothing.
        connect(a, &QAction::triggered, documents_, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                documentChosen_(sub);
        });
    }
}

} // namespace rt::qt
