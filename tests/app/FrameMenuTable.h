/*
 * Holds the expected menu bar as one flat list in which a row's depth, not a list of children,
 * tells where it belongs: the depth 1 rows after a depth 0 row are that menu's entries, up to the
 * next depth 0 row. FrameQtTest flattens the real menus into the same order, compares the lengths
 * and then row i with row i, so the order of the rows matters as much as their contents.
 */
#pragma once
// The frame's menu bar as the user must see it, entry by entry in order.

#include <vector>

#include "app/Main.h"
#include "core/Model.h"

namespace shelltest {

namespace MF = zavo::MainFrame;
using MenuKind = rt::MenuEntry::Kind;

struct MenuRow {
    MenuKind kind;
    // 0 for a row without a field of its own; use is then empty too, as in the first separator and
    // the Window and Help menus.
    int field;
    const char* use;
    // The ampersand stands before the access key, so E&xit answers to x. A separator may carry
    // text, as Item&17 does, but the Qt test expects none to be shown for it.
    const char* text;
    const char* help;
    // 0 for a row with no standard action, such as the browse and report items.
    int stdAction;
    int depth; // 0 a menu of the bar, 1 an entry of a menu
};

inline constexpr auto Menu = MenuKind::Menu;
inline constexpr auto Item = MenuKind::Item;
inline constexpr auto Check = MenuKind::Check;
inline constexpr auto Separator = MenuKind::Separator;

// The frame's menu bar, in order.
inline const std::vector<MenuRow> frameMenu = {
    {Menu, MF::FILEMENU, "?FILEMENU", "&File", "", 0, 0},
    {Item, MF::PRINTSETUP, "?PRINTSETUP", "&Print Setup ...", "Setup printer", 16, 1},
    {Separator, 0, "", "", "", 0, 1},
    {Item, MF::EXIT, "?EXIT", "E&xit", "Exit this application", 15, 1},
    {Menu, MF::EDITMENU, "?EDITMENU", "&Edit", "", 0, 0},
    {Item, MF::CUT, "?CUT", "Cu&t", "Remove item to Windows Clipboard", 10, 1},
    {Item, MF::COPY, "?COPY", "&Copy", "Copy item to Windows Clipboard", 11, 1},
    {Item, MF::PASTE, "?PASTE", "&Paste", "Paste contents of Windows Clipboard", 12, 1},
    {Menu, MF::BROWSEMENU, "?BROWSEMENU", "&Browse", "Browse data", 0, 0},
    {Item, MF::BROWSENAMEITEM, "?BROWSENAMEITEM", "Browse by &NAME", "Browse by NAME", 0, 1},
    {Menu, MF::REPORTMENU, "?REPORTMENU", "&Reports", "Print a report", 0, 0},
    {Check, MF::GLO_PREVIEWREQ, "?GLO:PREVIEWREQ", "Preview All Reports", "", 0, 1},
    {Separator, MF::ITEM17, "?ITEM17", "Item&17", "", 0, 1},
    {Item, MF::REPORTNAMEITEM, "?REPORTNAMEITEM", "Primary with Children (Landscape)", "", 0, 1},
    {Item, MF::_2UPLABELS, "?2UPLABELS", "2-Up Gummed Labels (Avery 4143)", "", 0, 1},
    {Menu, 0, "", "&Window", "Create and Arrange windows", 1, 0},
    {Item, MF::TILE, "?TILE", "T&ile", "Make all open windows visible", 2, 1},
    {Item, MF::CASCADE, "?CASCADE", "&Cascade", "Stack all open windows", 3, 1},
    {Item, MF::ARRANGE, "?ARRANGE", "&Arrange Icons", "Align all window icons", 4, 1},
    {Menu, 0, "", "&Help", "Windows Help", 0, 0},
    {Item, MF::HELPINDEX, "?HELPINDEX", "&Contents", "View the contents of the help file", 5, 1},
    {Item, MF::HELPSEARCH, "?HELPSEARCH", "&Search for Help On...", "Search for help on a subject", 7, 1},
    {Item, MF::HELPONHELP, "?HELPONHELP", "&How to Use Help", "How to use Windows Help", 6, 1},
};

} // namespace shelltest
