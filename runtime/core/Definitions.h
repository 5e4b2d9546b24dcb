#pragma once
// Stored definitions of windows and reports: one JSON file per source module, embedded as the
// resource ":/definitions/<module>.json" and found by the module key "PROGRAM$module".
//
//   { "module": "ZAVODEMO$zavod002",
//     "windows": { "BROWSEBYNAME$BROWSEWINDOW": { "type": "document", "title": ..., "controls": [...] } },
//     "reports": { "REPORTBYNAME$REPORT": { ... } } }
//
// A window's definition is parsed once into a WindowDefinition; a report's is handed to the
// report engine as its stored text. A definition that names an unknown property is an error
// when it is built, never a silent default.

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace rt {

struct DefinitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A window as its definition describes it, before it is bound and opened.
struct WindowDefinition {
    WindowType type = WindowType::Window;
    std::string title;
    Rect at;
    Font font;
    std::string icon;
    int timer = 0;                 // hundredths of a second; 0: none
    bool hscroll = false, vscroll = false;
    std::vector<int> statusZones;  // widths of the status bar's zones
    std::vector<MenuEntry> menu;
    std::vector<Control> controls;
};

// The window `structure` of the module's definitions, parsed on first use and kept for the
// run. Throws DefinitionError when the module or the structure is missing or malformed.
const WindowDefinition& windowDefinition(std::string_view moduleKey, std::string_view structure);

// Builds a window's definition from its stored properties (the definition's object as a map);
// throws DefinitionError naming `where`, the property and the value for an unknown property,
// a value of the wrong type or outside its choices, or a malformed measure.
WindowDefinition parseWindowDefinition(const QVariantMap& definition, const std::string& where);

// The stored text (one JSON object) of the report `structure` of the module's definitions.
// Throws DefinitionError when the module or the structure is missing.
QByteArray reportDefinitionText(std::string_view moduleKey, std::string_view structure);

} // namespace rt
