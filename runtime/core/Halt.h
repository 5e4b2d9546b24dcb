#pragma once
// The end of the program: the work registered for it (closing data files) and the halt.

#include <functional>
#include <string_view>

namespace rt {

// Shows `text`, closes the data files (shutdown hooks) and ends the program with exit code 0.
[[noreturn]] void halt(std::string_view text);
// Registered work for the end of the program (closing data files).
void addShutdownHook(std::function<void()> hook);
void runShutdownHooks();

} // namespace rt
