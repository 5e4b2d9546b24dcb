#include "Input.h"

#include <algorithm>
#include <cctype>

#include "Events.h"
#include "FixedText.h"
#include "Focus.h"
#include "LogicalThreads.h"
#include "MessageBoxes.h"
#include "Picture.h"
#include "Window.h"
#include "WindowRegistry.h"
#include "Runtime.h"

namespace rt::input {

namespace {
// The control `field` when the window takes input and the control is usable.
Control* usable(Window& window, int field)
{
    if (!runtime().windows().acceptsInput(window))
        return nullptr;
    Control* c = window.control(field);
    return c && c->enabled && !c->hidden ? c : nullptr;
}

// The list scroll event for a key, or 0.
int listScrollEvent(int keyCode)
{
    switch (keyCode) {
    case Key::Up:
        return Event::ScrollUp;
    case Key::Down:
        return Event::ScrollDown;
    case Key::PgUp:
        return Event::PageUp;
    case Key::PgDn:
        return Event::PageDown;
    // Home and End move to the top and the bottom in a list, as Ctrl+Home and Ctrl+End do.
    case Key::Home:
    case Key::CtrlHome:
        return Event::ScrollTop;
    case Key::End:
    case Key::CtrlEnd:
        return Event::ScrollBottom;
    default:
        return 0;
    }
}

void postKeyEvent(Window& window, int event, int field, int keyCode, int keyChar)
{
    window.post(event, field, keyCode, keyChar);
}

// What an entry keeps of typed text: no more characters than its text picture holds, so the
// entry never shows what the field it edits would not store.
std::string_view fitToPicture(const Control& c, std::string_view text)
{
    if (c.type != ControlType::Entry && c.type != ControlType::Combo)
        return text;
    const Picture p = Picture::parse(c.picture);
    if (p.kind != Picture::Kind::Text || p.width <= 0)
        return text;
    return text.substr(0, fittingBytes(text, text.size(), static_cast<std::size_t>(p.width)));
}

int defaultButton(const Window& window)
{
    for (const Control& c : window.controls())
        if (c.isDefault && c.enabled && !c.hidden)
            return c.field;
    return 0;
}

// The button Escape presses: an owned window's (a form's, a progress window's) Cancel.
int cancelButton(const Window& window)
{
    if (window.type() != WindowType::Window)
        return 0;
    for (const Control& c : window.controls())
        if (c.isCancel && c.enabled && !c.hidden)
            return c.field;
    return 0;
}
} // namespace

void chooseMenu(Window& window, int field)
{
    BatonGuard guard;
    if (!runtime().windows().acceptsInput(window))
        return;
    if (window.menuEntry(field))
        window.post(Event::Accepted, field);
}

void pressButton(Window& window, int field)
{
    BatonGuard guard;
    if (Control* c = usable(window, field); c && c->type == ControlType::Button)
        window.post(Event::Accepted, field);
}

void editText(Window& window, int field, std::string_view text)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c)
        return;
    text = fitToPicture(*c, text);
    const bool changed = c->text != text;
    c->text = text;
    if (c->binding)
        c->binding.set(text);
    window.changed();
    // A number typed into a spin box is a new selection, as one spun with its arrows.
    if (changed && c->type == ControlType::Spin)
        window.post(Event::NewSelection, field);
}

void acceptField(Window& window, int field)
{
    BatonGuard guard;
    if (usable(window, field))
        window.post(Event::Accepted, field);
}

void key(Window& window, int field, int keyCode, int keyChar)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c)
        return;
    if (c->alerts.count(keyCode)) {
        postKeyEvent(window, Event::AlertKey, field, keyCode, keyChar);
        return;
    }
    if (keyCode == Key::Esc) {
        if (int b = cancelButton(window))
            window.post(Event::Accepted, b);
        return;
    }
    if (c->type == ControlType::List) {
        if (const int scroll = listScrollEvent(keyCode)) {
            postKeyEvent(window, scroll, field, keyCode, keyChar);
            return;
        }
        // Keys that produce a character reach the procedure, for the search by first letter.
        if (keyChar > 0 && keyCode != Key::Enter && keyCode != Key::Tab && keyCode != Key::Esc)
            postKeyEvent(window, Event::AlertKey, field, keyCode, keyChar);
        else if (keyCode == Key::Enter)
            if (int b = defaultButton(window))
                window.post(Event::Accepted, b);
        return;
    }
    if (keyCode == Key::Enter) {
        if (c->type == ControlType::Button)
            window.post(Event::Accepted, field);
        else if (c->type == ControlType::Entry || c->type == ControlType::Combo || c->type == ControlType::Spin) {
            window.post(Event::Accepted, field);
            if (int b = defaultButton(window))
                window.post(Event::Accepted, b);
        }
    }
}

void clickRow(Window& window, int field, int row)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c || c->type != ControlType::List || !c->source || row < 1 || row > c->source->rowCount())
        return;
    c->selection = row;
    window.changed();
    window.post(Event::NewSelection, field);
}

void doubleClickRow(Window& window, int field, int row)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c || c->type != ControlType::List)
        return;
    if (c->source && row >= 1 && row <= c->source->rowCount()) {
        c->selection = row;
        window.changed();
    }
    if (c->alerts.count(Key::MouseLeft2))
        window.post(Event::AlertKey, field, Key::MouseLeft2, 0);
    else
        window.post(Event::Accepted, field, Key::MouseLeft2, 0);
}

void wheel(Window& window, int field, int notches)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c || c->type != ControlType::List || notches == 0)
        return;
    // One notch moves three rows, as lists do on this desktop.
    const int event = notches > 0 ? Event::ScrollUp : Event::ScrollDown;
    for (int i = 0; i < 3 * std::abs(notches); ++i)
        window.post(event, field);
}

void scrollBar(Window& window, int field, ScrollAction action, int thumb)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c || c->type != ControlType::List)
        return;
    switch (action) {
    case ScrollAction::LineUp:
        window.post(Event::ScrollUp, field);
        break;
    case ScrollAction::LineDown:
        window.post(Event::ScrollDown, field);
        break;
    case ScrollAction::PageUp:
        window.post(Event::PageUp, field);
        break;
    case ScrollAction::PageDown:
        window.post(Event::PageDown, field);
        break;
    case ScrollAction::Thumb:
        c->thumb = std::clamp(thumb, 0, 100);
        window.changed();
        window.post(Event::ScrollDrag, field);
        break;
    }
}

void click(Window& window, int field, int x, int y)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c)
        return;
    window.post(Event::Accepted, field, Key::MouseLeft, 0);
    // The mouse position belongs to the event just posted.
    window.lastPosted().mouseX = x;
    window.lastPosted().mouseY = y;
}

void focus(Window& window, int field)
{
    BatonGuard guard;
    const Control* c = usable(window, field);
    if (!c || !takesFocus(*c) || window.focus() == field)
        return;
    window.setFocusField(field);
    window.post(Event::Selected, field);
}

void activate(Window& window)
{
    BatonGuard guard;
    WindowRegistry& windows = runtime().windows();
    if (!window.isOpen() || runtime().messageBoxes().pendingFor(window.ownerThread()))
        return;
    // A window under an open window of its thread passes the activation on to the top one.
    Window* top = windows.topWindowOf(window);
    windows.activate(top ? *top : window);
}

void activateFrame(Window& frame, Window* shown)
{
    BatonGuard guard;
    const Window* active = runtime().windows().activeWindow();
    if (active && active->isOpen() && active->type() == WindowType::Document)
        return;
    // A click on the frame leaves a form over its document where it is (the frame's menu works
    // while the form is up): the activation is not passed on to the form.
    Window& chosen = shown && shown->isOpen() ? *shown : frame;
    if (chosen.isOpen() && !runtime().messageBoxes().pendingFor(chosen.ownerThread()))
        runtime().windows().activate(chosen);
}

void closeBox(Window& window)
{
    BatonGuard guard;
    if (runtime().windows().acceptsInput(window))
        window.post(Event::CloseWindow);
}

void spin(Window& window, int field, int steps)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c || c->type != ControlType::Spin)
        return;
    const long long now = deformat(c->binding ? c->binding.get() : c->text).whole();
    const long long next = std::clamp<long long>(now + static_cast<long long>(steps) * c->step, c->rangeLow, c->rangeHigh);
    if (next == now)
        return;
    c->text = std::to_string(next);
    if (c->binding)
        c->binding.set(c->text);
    window.changed();
    window.post(Event::NewSelection, field);
}

void choose(Window& window, int field, int choice)
{
    BatonGuard guard;
    Control* c = usable(window, field);
    if (!c || c->type != ControlType::Combo || choice < 1 || choice > static_cast<int>(c->choices.size()))
        return;
    c->text = c->choices[choice - 1];
    if (c->binding)
        c->binding.set(c->text);
    window.changed();
    window.post(Event::Accepted, field);
}

void scrollClient(Window& window, int bar, int position)
{
    BatonGuard guard;
    window.setScrollPos(bar, position);
}

void answer(int id, int button)
{
    BatonGuard guard;
    runtime().messageBoxes().answer(id, button);
}

} // namespace rt::input
