#pragma once
// Event codes, loop end codes, key codes and message-box values of the runtime.


namespace rt {

namespace Event {
constexpr int Accepted = 1;
constexpr int NewSelection = 2;
constexpr int ScrollUp = 3;
constexpr int ScrollDown = 4;
constexpr int PageUp = 5;
constexpr int PageDown = 6;
constexpr int ScrollTop = 7;
constexpr int ScrollBottom = 8;
constexpr int AlertKey = 15;
constexpr int ScrollDrag = 20;
constexpr int Selected = 0x101;
constexpr int CloseWindow = 0x201;
constexpr int CloseDown = 0x202;
constexpr int OpenWindow = 0x203;
constexpr int GainFocus = 0x206;
constexpr int Timer = 0x20B;
constexpr int Completed = 0x225;
} // namespace Event

// How a procedure ends one turn of its event loop.
enum class EndTurn { Default = 0, Cycle = 1, Break = -1 };

// Key codes: the virtual key plus 0x100 for Shift, 0x200 for Ctrl, 0x400 for Alt (rt::Key::Enter).
// A data file's key is rt::FileKey (files/DataFile.h).
class Key {
public:
    static constexpr int MouseLeft = 1;
    static constexpr int MouseRight = 2;
    static constexpr int MouseLeft2 = 5; // double click
    static constexpr int Tab = 0x09;
    static constexpr int Enter = 0x0D;
    static constexpr int Esc = 0x1B;
    static constexpr int Space = 0x20;
    static constexpr int PgUp = 0x21;
    static constexpr int PgDn = 0x22;
    static constexpr int End = 0x23;
    static constexpr int Home = 0x24;
    static constexpr int Left = 0x25;
    static constexpr int Up = 0x26;
    static constexpr int Right = 0x27;
    static constexpr int Down = 0x28;
    static constexpr int Insert = 0x2D;
    static constexpr int Delete = 0x2E;
    static constexpr int Shift = 0x100;
    static constexpr int Ctrl = 0x200;
    static constexpr int Alt = 0x400;
    static constexpr int CtrlEnter = Ctrl | Enter;
    static constexpr int CtrlHome = Ctrl | Home;
    static constexpr int CtrlEnd = Ctrl | End;

};

// Message-box buttons; a box returns the value of the button pressed.
namespace Button {
constexpr int Ok = 1;
constexpr int Yes = 2;
constexpr int No = 4;
constexpr int Retry = 0x10;
constexpr int Cancel = 0x40;
} // namespace Button

// Stock designators: 4-byte texts 0xFF, kind, n, 0x7F.
namespace Stock {
inline constexpr char Question[] = "\xFF\x01\x03\x7F";
inline constexpr char Exclamation[] = "\xFF\x01\x04\x7F";
inline constexpr char WaitCursor[] = "\xFF\x01\x03\x7F";
inline constexpr char FirstIcon[] = "\xFF\x02\x82\x7F";
inline constexpr char LastIcon[] = "\xFF\x02\x85\x7F";
} // namespace Stock

} // namespace rt
