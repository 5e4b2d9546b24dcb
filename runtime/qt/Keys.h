#pragma once
// Qt key presses as the runtime's key codes (core/Events.h): the virtual key plus 0x100 for
// Shift, 0x200 for Ctrl and 0x400 for Alt, and the character the key produces. Only named keys,
// letters and digits have a code; punctuation and other characters come as a character alone.

class QKeyEvent;

namespace rt::qt {

struct KeyPress {
    int code = 0;      // 0: a key the runtime has no code for
    int character = 0; // the Unicode character it types, 0 for none
};

KeyPress keyPressOf(const QKeyEvent& event);

} // namespace rt::qt
