/*
 * Redraws a window and keeps its ProcedureState flags in step. Whichever of the opened and
 * gained-focus events comes first does the first display; later focus gains do a full refresh.
 */
#include "app/Refresh.h"

#include "core/Window.h"

namespace zavo {

void refresh(rt::Window& window, ProcedureState& state)
{
    const int focused = window.focus();
    window.display();
    state.forceRefresh = false;
    // The focus is selected again only if display() moved it.
    if (focused != 0 && window.focus() != focused)
        window.select(focused);
}

void focusGained(rt::Window& window, ProcedureState& state)
{
    if (state.initialised) {
        state.forceRefresh = true;
        refresh(window, state);
    } else {
        initialise(window, state);
    }
}

void initialise(rt::Window& window, ProcedureState& state)
{
    if (state.initialised)
        return;
    window.display();
    state.initialised = true;
}

} // namespace zavo
