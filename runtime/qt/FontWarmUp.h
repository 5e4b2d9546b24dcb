#pragma once
// Reading the desktop's font configuration (fontconfig's files and caches) is the largest
// single wait before the frame can draw its menus. It is started on a thread of its own as the
// program starts, so it runs while the single-instance check, the data store and Qt's own
// start-up do, and Qt finds it done when it makes its first font.

namespace rt::qt {

// Starts the reading; once per run, from the program's first thread, before Qt is started.
void startFontWarmUp();
// Waits until it is done (at once when it was never started). runApplication calls it before
// the first font is made.
void awaitFontWarmUp();

} // namespace rt::qt
