#pragma once
// Qt key presses as the runtime's key codes (core/Events.h): the virtual key plus 0x100 for
// Shift, 0x200 for Ctrl and 0x400 for Alt, and the character the key produces.

class QKeyEvent;

namespace rt::qt {

struct KeyPress {
    int code = 0; // 0: a key the runtime has no code for
    int character = 0;
};

KeyPress keyPressOf(const QKeyEvent& event);

} // namespace rt::qt
