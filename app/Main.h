#pragma once
// MAIN, the application frame: the first procedure the program runs and the last to end.

#include <cstddef>

// Opens the frame with its menu, starts the splash window, starts the browse and the menu
// reports on threads of their own, and returns when the user closes the frame.
void MAIN();

namespace zavo {

// Where the frame's definition is stored.
inline constexpr char MainModuleKey[] = "ZAVODEMO$zavod005";
inline constexpr char MainFrameStructure[] = "MAIN$APPFRAME";

// Field numbers of MAIN$APPFRAME's menu entries (use names without the "?").
namespace MainFrame {
constexpr int FILEMENU = -1;
constexpr int PRINTSETUP = -2;
constexpr int EXIT = -3;
constexpr int EDITMENU = -4;
constexpr int CUT = -5;
constexpr int COPY = -6;
constexpr int PASTE = -7;
constexpr int BROWSEMENU = -8;
constexpr int BROWSENAMEITEM = -9;
constexpr int REPORTMENU = -10;
constexpr int GLO_PREVIEWREQ = -11; // ?GLO:PREVIEWREQ, the "Preview All Reports" check item
constexpr int ITEM17 = -12;
constexpr int REPORTNAMEITEM = -13;
constexpr int TWOUPLABELS_ITEM = -14; // ?2UPLABELS
constexpr int TILE = -15;
constexpr int CASCADE = -16;
constexpr int ARRANGE = -17;
constexpr int HELPINDEX = -18;
constexpr int HELPSEARCH = -19;
constexpr int HELPONHELP = -20;
} // namespace MainFrame

// The stack every procedure the frame starts asks for.
inline constexpr std::size_t ProcedureStack = 25000;

// How the frame starts a procedure on a thread of its own: returns the thread number, 0 when
// it could not be started. rt::start unless replaced (tests watch what the frame starts).
using ProcedureStarter = int (*)(void (*procedure)(), std::size_t stackBytes);
// Replaces the starter; null puts rt::start back.
void setProcedureStarter(ProcedureStarter starter);
// The starter in use.
int startProcedure(void (*procedure)(), std::size_t stackBytes);

} // namespace zavo
