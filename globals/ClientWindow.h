#pragma once
// The child-window search that finds a window's scrolling client area.

#include "core/Platform.h"

// Enumeration callback: stores the handle of the child whose class is the runtime's scrolling
// client area in GLO::CLIENTWINDOW and stops (returns 0); otherwise goes on (non-zero).
win::BOOL FINDCLIENTWINDOW(win::HWND child, win::LPARAM ignored);
