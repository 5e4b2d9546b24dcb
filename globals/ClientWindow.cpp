/*
 * Compares child class names with the client area's; without a match GLO::CLIENTWINDOW keeps its
 * value, so the caller zeroes it first.
 */
#include "ClientWindow.h"

#include <cstring>

#include "Globals.h"

win::BOOL FINDCLIENTWINDOW(win::HWND child, win::LPARAM)
{
    char className[20];
    std::memset(className, 0, sizeof className); // a failed read leaves an empty name
    win::GetClassName(child, className, sizeof className);
    if (std::strcmp(className, win::ClientAreaClass) == 0) {
        GLO::CLIENTWINDOW = child;
        return 0;
    }
    return 1;
}
