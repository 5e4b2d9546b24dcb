/*
 * Filters the whole application's events for a few window-level keys. Each key event is classified
 * first; one that matches and was sent to a widget inside a WindowView is accepted and consumed,
 * and its key press is then carried out on that view, on the frame's menu bar or on the active
 * document. Everything else passes through untouched.
 */
#include "WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "QtFrontEnd.h"
#include "WindowView.h"

namespace rt::qt {

namespace {
enum class WindowKey { None, Mnemonic, MenuBar, CloseDocument };

WindowKey windowKeyOf(const QKeyEvent& key)
{
    // The keypad flag is dropped so that Alt with a keypad digit counts as well and the exact
    // modifier comparisons below still hold.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const int k = key.key();
    const bool letterOrDigit = (k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9);
    // Shift may be held too: Alt+Shift+F acts as Alt+F, while Ctrl+Alt+F is left to the field.
    if (letterOrDigit && (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return WindowKey::Mnemonic;
    if (k == Qt::Key_F10 && mods == Qt::NoModifier)
        return WindowKey::MenuBar;
    if (k == Qt::Key_F4 && mods == Qt::ControlModifier)
        return WindowKey::CloseDocument;
    return WindowKey::None;
}
} // namespace

WindowKeys::WindowKeys(QtFrontEnd& frontEnd) : frontEnd_(frontEnd) { qApp->installEventFilter(this); }

WindowKeys::~WindowKeys()
{
    // qApp is null once the application object is gone, and then there is nothing to unhook from.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Both types arrive as a QKeyEvent, which the static_cast below relies on.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Only the program's own windows: message boxes and dialogs keep Qt's handling.
    if (!receiver || windowKeyOf(key) == WindowKey::None || !WindowView::of(receiver))
        return false;
    // Taking the override keeps Qt's own shortcuts (the menu bar's, a label's) from acting first.
    event->accept();
    // Qt sends one stroke as an override and then as a key press; acting on the press alone keeps
    // it from being done twice.
    if (event->type() == QEvent::KeyPress)
        act(receiver, key);
    return true;
}

void WindowKeys::act(QWidget* receiver, const QKeyEvent& key)
{
    QMainWindow* frame = frontEnd_.frame();
    switch (windowKeyOf(key)) {
    case WindowKey::Mnemonic:
        // The view cannot be null here, since eventFilter let the key through only after finding
        // one.
        if (!WindowView::of(receiver)->pressMnemonic(key.key()))
            openFrameMenu(key.key());
        break;
    case WindowKey::MenuBar:
        if (frame && !frame->menuBar()->actions().isEmpty())
            frame->menuBar()->setActiveAction(frame->menuBar()->actions().first());
        break;
    case WindowKey::CloseDocument:
        if (auto* mdi = frame ? qobject_cast<QMdiArea*>(frame->centralWidget()) : nullptr)
            if (QMdiSubWindow* active = mdi->activeSubWindow())
                if (WindowView* document = WindowView::of(active))
                    document->onCloseBox();
        break;
    case WindowKey::None:
        break;
    }
}

void WindowKeys::openFrameMenu(int key)
{
    QMainWindow* frame = frontEnd_.frame();
    if (!frame)
        return;
    // For a menu text "&File" mnemonic() gives Alt+F, which equals the sequence built from Key_F;
    // a text without a mnemonic gives an empty sequence and never matches.
    const QKeySequence wanted(Qt::ALT | Qt::Key(key));
    for (QAction* menu : frame->menuBar()->actions())
        if (menu->isVisible() && menu->isEnabled() && QKeySequence::mnemonic(menu->text()) == wanted) {
            frame->menuBar()->setActiveAction(menu);
            // As Qt's own Alt path does: the menu opens with its first item current, so Enter
            // chooses it and a reader names it.
            if (QMenu* popup = menu->menu(); popup && popup->isVisible())
                for (QAction* item : popup->actions())
                    if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                        popup->setActiveAction(item);
                        break;
                    }
            return;
        }
}

} // namespace rt::qt
