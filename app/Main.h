#pragma once
// MAIN, the application frame: the first procedure the program runs and the last to end.

#include <cstddef>

#include "fields/zavod005.h"

// Opens the frame with its menu, starts the splash window, starts the browse and the menu
// reports on threads of their own, and returns when the user closes the frame.
void MAIN();

namespace zavo {

// Where the frame's definition is stored.
inline constexpr char MainModuleKey[] = "ZAVODEMO$zavod005";
inline constexpr char MainFrameStructure[] = "MAIN$APPFRAME";

// Field numbers of MAIN$APPFRAME's menu entries (made from its definition by the build).
namespace MainFrame = fields::zavod005::MAIN_APPFRAME;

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
