#pragma once
// The program-wide cursor: empty for the normal one, rt::Stock::WaitCursor for the hourglass.
// The front end is told when it changes.

#include <string>
#include <string_view>

namespace rt {

void setCursor(std::string_view designator);
std::string cursor();
// Back to the normal cursor with no front end told (the runtime's threads have ended).
void forgetCursor();

} // namespace rt
