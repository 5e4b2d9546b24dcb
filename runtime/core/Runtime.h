#pragma once
// The runtime as the procedures use it: logical threads with one baton, message boxes and the
// halt, the cursor and the clock. Each part has a header of its own; front ends include the
// parts they use.

#include "Clock.h"
#include "Cursor.h"
#include "Halt.h"
#include "LogicalThreads.h"
#include "MessageBoxes.h"

namespace rt {

// Ends every logical thread (the waiting ones unwind with rt::Terminated), joins them and
// forgets their windows, message boxes and cursor, so that the next run starts afresh.
void shutdownThreads();

} // namespace rt
