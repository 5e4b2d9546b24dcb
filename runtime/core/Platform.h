#pragma once
// Small stand-ins for the window-system calls the program makes, over the runtime's windows.
// Handles are the runtime's 16-bit window handles; a window's scrolling client area (the body
// that scrolls under the scroll bars) is a child window of class rt::ClientAreaClass.

#include <cstdint>

namespace win {

using HWND = std::uint16_t;
using BOOL = std::int16_t;
using LPARAM = std::int32_t;
using WPARAM = std::uint16_t;
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);

constexpr unsigned WM_HSCROLL = 0x114;
constexpr unsigned WM_VSCROLL = 0x115;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SW_SHOWNORMAL = 1;

// The runtime's class names (the client area's is 14 characters).
inline constexpr char ClientAreaClass[] = "ZavoScrollArea";
inline constexpr char WindowClass[] = "ZavoWindow";
inline constexpr char FrameClass[] = "ZavoFrame";

// Calls `proc` for each child window of `parent` (its client area, if any) until it returns 0.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// Copies the class name of `hwnd` into `buffer` (at most size - 1 characters and a zero);
// returns its length, 0 for an unknown handle.
int GetClassName(HWND hwnd, char* buffer, int size);
// The thumb position (0..255) of a client area's horizontal (SB_HORZ) or vertical bar.
int GetScrollPos(HWND hwnd, int bar);
// WM_HSCROLL / WM_VSCROLL with SB_THUMBPOSITION: moves the client area's bar to LOWORD(lParam).
std::int32_t SendMessage(HWND hwnd, unsigned message, WPARAM wParam, LPARAM lParam);

} // namespace win
