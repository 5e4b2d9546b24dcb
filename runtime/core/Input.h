#pragma once
// What the user did, as the front ends report it. Both front ends call these, so the same
// user action gives the same events whichever front end shows the window. Each call takes the
// baton itself; input to a window that does not take input now (another window of its thread
// is on top, or its thread waits for a message box) is ignored.

#include <string_view>

namespace rt {
class Window;
}

namespace rt::input {

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Thumb };

// A menu item or check item chosen.
void chooseMenu(Window& window, int field);
// A button pressed (click, Space, or its mnemonic).
void pressButton(Window& window, int field);
// The text of an entry changed by typing; the bound variable follows at once, so an edit is
// never lost even when the window is closed before the field is accepted.
void editText(Window& window, int field, std::string_view text);
// The field accepted (Enter, or the focus leaving it after an edit).
void acceptField(Window& window, int field);
// A key pressed while `field` has the focus; `keyChar` is the character it produces (0 none).
void key(Window& window, int field, int keyCode, int keyChar);
// A list row clicked (highlighted), or double-clicked.
void clickRow(Window& window, int field, int row);
void doubleClickRow(Window& window, int field, int row);
// The mouse wheel over a list: positive notches scroll up.
void wheel(Window& window, int field, int notches);
// A list's scroll bar used; `thumb` (0..100) for ScrollAction::Thumb.
void scrollBar(Window& window, int field, ScrollAction action, int thumb = 0);
// A left click at (x, y), in dialog units of the window, on `field` (a region or an image).
void click(Window& window, int field, int x, int y);
// The focus moved to `field`.
void focus(Window& window, int field);
// The window became the active one (a click on it, or the Window menu). A window under an
// open window of its own thread (a browse under its form) takes no input: that window, the
// thread's top one, becomes active instead, as a desktop brings a dialog forward over its owner.
void activate(Window& window);
// The frame became the active window (a click on it, or the window system giving it the
// keyboard when an owned window closed). It stands for `shown`, the document it shows in
// front (null when none); a document the program made active stays active.
void activateFrame(Window& frame, Window* shown);
// The close box, or the system's close command.
void closeBox(Window& window);
// A spin box's arrows: the value moves by `steps`, within its range.
void spin(Window& window, int field, int steps);
// A choice picked from a combo box's drop-down list (from 1).
void choose(Window& window, int field, int choice);
// The window body scrolled by the user (bar 0 horizontal, 1 vertical; 0..255).
void scrollClient(Window& window, int bar, int position);
// The answer to the message box `id`.
void answer(int id, int button);

} // namespace rt::input
