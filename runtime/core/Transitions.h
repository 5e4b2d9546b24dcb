#pragma once
// Checks of the state machines drawn beside their code (the logical threads, the transactions,
// the page list): each transition asserts that its machine is in a state the diagram lets it
// leave by that transition, as a pager asserts its state before every move. The checks are
// assertions, so they run in Debug builds (and every build without NDEBUG) and cost nothing
// in a release.

#include <cassert>
#include <initializer_list>

namespace rt {

// True when `state` is one of `allowed`.
template <typename State>
constexpr bool stateIn(State state, std::initializer_list<State> allowed)
{
    for (State s : allowed)
        if (s == state)
            return true;
    return false;
}

// Moves `state` to `to` by a transition the diagram allows only from `from`.
template <typename State>
void transition(State& state, [[maybe_unused]] std::initializer_list<State> from, State to)
{
    assert(stateIn(state, from) && "a transition from a state its diagram does not allow");
    state = to;
}

} // namespace rt
