#pragma once
// The refresh steps shared by the windows that have nothing of their own to reload (the frame
// and the splash window).

#include "globals/Handshake.h"

namespace rt {
class Window;
}

namespace zavo {

// Redisplays every control, clears the force-refresh flag and gives the focus back to the
// control that had it, should the redisplay have moved it.
void refresh(rt::Window& window, ProcedureState& state);

// The gained-focus event: a refresh once the window is initialised; before that, the first
// redisplay, which initialises it.
void focusGained(rt::Window& window, ProcedureState& state);

// The window-opened event's first redisplay.
void initialise(rt::Window& window, ProcedureState& state);

} // namespace zavo
