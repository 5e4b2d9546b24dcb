#pragma once
// A start that cannot go on (its data cannot be reached, its settings are refused) is told
// where the user looks: on stderr, and in a message box when a display is there, so that a
// program started from the menu does not vanish without a word.

#include <QString>

#include "qt/Application.h"

namespace rt::qt {

// Writes `text` on stderr, after the program's file name, then shows it in a message box
// titled `caption` and waits until the user closes it. Without a display (none named, or the
// offscreen or minimal platform, or a display that cannot be reached) only stderr is written.
// Before runApplication only: it makes and ends a Qt application of its own.
void tellStartProblem(int argc, char** argv, const QString& caption, const QString& text,
                      const ProgramIdentity& identity = {});

} // namespace rt::qt
