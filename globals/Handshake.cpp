/*
 * Copies the request globals into per-procedure state on entry and the outcome back on exit.
 */
#include "Handshake.h"

namespace zavo {

void takeOverRequest(ProcedureState& state)
{
    state.currentRequest = GLO::REQUEST;
    state.entryRequest = GLO::REQUEST;
    // An exit that sets nothing else reports a cancel.
    state.ownResponse = RESP::CANCELLED;
    state.forceRefresh = false;
    GLO::REQUEST = 0;
    GLO::RESPONSE = 0;
}

void handBackResponse(const ProcedureState& state)
{
    GLO::RESPONSE = state.ownResponse == 0 ? RESP::CANCELLED : state.ownResponse;
}

} // namespace zavo
