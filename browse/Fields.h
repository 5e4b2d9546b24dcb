#pragma once
// Field numbers of the browse and form windows: the controls in the order their definitions
// give them (resources/definitions/zavod002.json, zavod004.json, zavod003.json).

// BROWSEBYNAME$BROWSEWINDOW
namespace BrowseWindow {
constexpr int LIST = 1;
constexpr int INSERT = 2;
constexpr int CHANGE = 3;
constexpr int DELETE = 4;
constexpr int SELECT = 5;
constexpr int CLOSE = 6;
constexpr int ENVELOPE = 7;
} // namespace BrowseWindow

// UPDATEPROC$FORMWINDOW: ?NPD:ADDR3 (12) comes after the list's buttons.
namespace PersonForm {
constexpr int NPD_NAME_PROMPT = 1;
constexpr int NPD_NAME = 2;
constexpr int LIST = 3;
constexpr int NPD_ADDR1_PROMPT = 4;
constexpr int NPD_ADDR1 = 5;
constexpr int NPD_ADDR2_PROMPT = 6;
constexpr int NPD_ADDR2 = 7;
constexpr int NPD_ADDR3_PROMPT = 8;
constexpr int INSERT = 9;
constexpr int CHANGE = 10;
constexpr int DELETE = 11;
constexpr int NPD_ADDR3 = 12;
constexpr int ACTIONMESSAGE = 13;
constexpr int OK = 14;
constexpr int CANCEL = 15;
} // namespace PersonForm

// ZEVEZICUPDATE$FORMWINDOW
namespace RelationForm {
constexpr int CHI_CHILDNAME_PROMPT = 1;
constexpr int CHI_CHILDNAME = 2;
constexpr int OK = 3;
constexpr int CANCEL = 4;
constexpr int ACTIONMESSAGE = 5;
} // namespace RelationForm
