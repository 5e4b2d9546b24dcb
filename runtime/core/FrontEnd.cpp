/*
 * Passes both free functions on to the object runtime() returns.
 */
#include "FrontEnd.h"

#include "Runtime.h"

namespace rt {

FrontEnd* frontEnd() { return runtime().frontEnd(); }

void installFrontEnd(FrontEnd* frontEnd) { runtime().installFrontEnd(frontEnd); }

} // namespace rt
