#include "Keys.h"

#include <QKeyEvent>

#include "core/Events.h"

namespace rt::qt {

namespace {
int virtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Escape:
        return Key::Esc;
    case Qt::Key_Space:
        return Key::Space;
    case Qt::Key_PageUp:
        return Key::PgUp;
    case Qt::Key_PageDown:
        return Key::PgDn;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Insert:
        return Key::Insert;
    case Qt::Key_Delete:
        return Key::Delete;
    case Qt::Key_Backspace:
        return 0x08;
    default:
        break;
    }
    // Letters and digits are their own virtual keys.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    return 0;
}
} // namespace

KeyPress keyPressOf(const QKeyEvent& event)
{
    KeyPress press;
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint())
        press.character = static_cast<int>(text.toUcs4().value(0));
    int code = virtualKey(event.key());
    // Any other key that types is its character alone: a character's code is no key code
    // ('-' is not Insert, '.' not Delete, '!' not Page Up).
    if (code == 0)
        return press;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::ShiftModifier)
        code |= Key::Shift;
    if (mods & Qt::ControlModifier)
        code |= Key::Ctrl;
    if (mods & Qt::AltModifier)
        code |= Key::Alt;
    press.code = code;
    return press;
}

} // namespace rt::qt
