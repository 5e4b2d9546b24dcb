#pragma once
// The program entry: from the start of the process to the end of MAIN.

namespace zavo {

// Runs the program and returns its exit code. A second copy started while one runs asks the
// running copy to bring its frame forward and returns 0 at once, with no window, file or
// message of its own.
int programEntry(int argc, char** argv);

// The main module's initialisation, run once before MAIN: the request and response are 0.
void initialiseModules();

} // namespace zavo
