#pragma once
// The request/response hand-shake every window and report procedure performs with the
// globals, and the exit point through which every way out of a procedure passes.

#include <cstdint>
#include <functional>
#include <utility>

#include "Globals.h"

namespace zavo {

// Per-procedure state (each running procedure has its own copy).
struct ProcedureState {
    std::int32_t currentRequest = 0; // the request served now
    std::int32_t entryRequest = 0;   // the request it was entered with
    std::int32_t ownResponse = 0;    // what it reports on exit
    bool windowOpened = false;
    bool initialised = false;
    bool forceRefresh = false;
};

// Entry steps: current and entry request from GLO::REQUEST, own response 2, force-refresh
// cleared, then GLO::REQUEST and GLO::RESPONSE cleared to 0.
void takeOverRequest(ProcedureState& state);

// Exit step: GLO::RESPONSE from the own response (2 when it is 0).
void handBackResponse(const ProcedureState& state);

// A direct call of another procedure on this thread: GLO::REQUEST set just before the call,
// GLO::RESPONSE copied into the own response just after it.
template <typename Procedure>
void callWithRequest(ProcedureState& state, std::int32_t request, Procedure&& procedure)
{
    GLO::REQUEST = request;
    std::forward<Procedure>(procedure)();
    state.ownResponse = GLO::RESPONSE;
}

// The exit point: runs its exit steps on every way out of the scope that declares it,
// whether by return or by unwinding.
class ExitPoint {
public:
    explicit ExitPoint(std::function<void()> steps) : steps_(std::move(steps)) {}
    ~ExitPoint()
    {
        if (steps_)
            steps_();
    }
    ExitPoint(const ExitPoint&) = delete;
    ExitPoint& operator=(const ExitPoint&) = delete;

private:
    std::function<void()> steps_;
};

} // namespace zavo
