/*
 * Answers a few window-system calls from the runtime's window registry. Each call looks its handle
 * up there, and since a window can be found by its client area's handle as well as its own, the
 * code compares handles to tell the two apart. Scroll calls act on client areas only.
 */
#include "Platform.h"

#include <cstring>

#include "Window.h"
#include "WindowRegistry.h"
#include "Runtime.h"

namespace win {

namespace {
// The window whose client area is `hwnd`, or null.
rt::Window* clientAreaOwner(HWND hwnd)
{
    rt::Window* w = rt::runtime().windows().byHandle(hwnd);
    return w && w->clientHandle() == hwnd ? w : nullptr;
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    rt::Window* w = rt::runtime().windows().byHandle(parent);
    // A client area's handle finds its window too but has no children here, so it is turned away.
    if (!w || w->handle() != parent || !proc)
        return 0;
    if (w->clientHandle() != 0)
        proc(static_cast<HWND>(w->clientHandle()), lParam);
    return 1;
}

int GetClassName(HWND hwnd, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Zeroing first leaves an empty string for an unknown handle and supplies the terminator for a
    // cut name: a size of 10 keeps 9 characters.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    rt::Window* w = rt::runtime().windows().byHandle(hwnd);
    if (!w)
        return 0;
    const char* name = w->clientHandle() == hwnd ? ClientAreaClass
                       : w->type() == rt::WindowType::Frame ? FrameClass
                                                            : WindowClass;
    const int n = std::min<int>(static_cast<int>(std::strlen(name)), size - 1);
    std::memcpy(buffer, name, static_cast<std::size_t>(n));
    return n;
}

int GetScrollPos(HWND hwnd, int bar)
{
    rt::Window* w = clientAreaOwner(hwnd);
    return w ? w->scrollPos(bar == SB_VERT ? 1 : 0) : 0;
}

std::int32_t SendMessage(HWND hwnd, unsigned message, WPARAM wParam, LPARAM lParam)
{
    rt::Window* w = clientAreaOwner(hwnd);
    if (!w || (message != WM_HSCROLL && message != WM_VSCROLL) || wParam != SB_THUMBPOSITION)
        return 0;
    // Only the low 16 bits carry the position: 0x10005 moves the thumb to 5.
    w->setScrollPos(message == WM_VSCROLL ? 1 : 0, static_cast<int>(lParam & 0xFFFF));
    return 0;
}

} // namespace win
