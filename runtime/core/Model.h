#pragma once
// The runtime's model of windows, controls and menus. Procedures change it through
// rt::Window; the front ends (Qt, headless) show it and turn user input into events.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Binding.h"

namespace rt {

enum class ControlType { Button, Entry, Prompt, String, List, Combo, Spin, Image, Region, Box };
enum class WindowType { Frame, Document, Window };
enum class Align { Left, Center, Right };

struct Font {
    std::string name;   // empty: the window's font
    int size = 0;       // points; 0: the window's
    int weight = 0;     // 400 normal, 700 bold; 0: the window's
};

// Position and size in dialog units; -1 means "the runtime's default".
struct Rect {
    int x = -1, y = -1, w = -1, h = -1;
};

// What a list control shows: rows of cell texts, counted from 1.
class ListSource {
public:
    virtual ~ListSource() = default;
    virtual int rowCount() const = 0;
    virtual std::vector<std::string> cells(int row) const = 0;
};

struct Control {
    int field = 0;                 // 1.. in definition order; 0 for unnamed decoration
    ControlType type = ControlType::String;
    std::string use;               // "?NPD:NAME"
    std::string text;              // caption, or the bound value as text
    Rect at;
    Font font;
    std::string icon;              // icon resource or stock designator
    std::string picture;           // display picture
    std::string format;            // list column format
    std::string help;              // status-bar help text
    std::string tip;               // tool tip and spoken name of a control that shows no text
    std::string cursor;            // cursor resource ("~ZoomOn.CUR") or stock designator
    std::string imageFile;         // image control: the picture shown
    std::vector<std::string> choices;
    Align align = Align::Left;
    bool enabled = true;
    bool hidden = false;
    bool isDefault = false;        // the window's default button (Enter)
    bool isCancel = false;         // the button Escape presses in an owned window
    bool vscroll = false;
    bool hscroll = false;
    bool toolbar = false;          // lies on the window's tool bar
    int thumb = 0;                 // vertical scroll thumb (lists: 0..100)
    int selection = 0;             // list: highlighted row, from 1
    int rangeLow = 0, rangeHigh = 0, step = 1; // spin box
    std::set<int> alerts;          // alerted key codes
    std::optional<std::uint32_t> border; // RGB of the border, none when unset
    std::optional<std::uint32_t> fill;   // RGB of the fill
    ListSource* source = nullptr;  // list rows
    Binding binding;
    int rows = 0;                  // list: rows the control can show now, set by the front end
    int naturalW = 0, naturalH = 0; // image: the picture's own size in dialog units
};

struct MenuEntry {
    enum class Kind { Menu, Item, Check, Separator };
    Kind kind = Kind::Item;
    int field = 0;                 // -1.. downwards for entries with a use name, else 0
    std::string text;
    std::string use;
    std::string help;
    int stdAction = 0;             // built-in command performed by default processing
    Binding binding;               // check items: the variable, "1" when checked
    std::vector<MenuEntry> items;  // a menu's entries
};

// Standard actions of menu items and buttons.
namespace StdAction {
constexpr int WindowList = 1;
constexpr int Tile = 2;
constexpr int Cascade = 3;
constexpr int Arrange = 4;
constexpr int HelpIndex = 5;
constexpr int HelpOnHelp = 6;
constexpr int HelpSearch = 7;
constexpr int Cut = 10;
constexpr int Copy = 11;
constexpr int Paste = 12;
constexpr int Close = 15;
constexpr int PrintSetup = 16;
} // namespace StdAction

struct EventRecord {
    int code = 0;
    int field = 0;
    int keyCode = 0;
    int keyChar = 0;
    int mouseX = 0;
    int mouseY = 0;
};

} // namespace rt
