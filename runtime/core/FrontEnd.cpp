#include "FrontEnd.h"

namespace rt {

namespace {
FrontEnd* installed = nullptr;
} // namespace

FrontEnd* frontEnd() { return installed; }

void installFrontEnd(FrontEnd* frontEnd) { installed = frontEnd; }

} // namespace rt
