#pragma once
// Stored definitions of windows and reports: one JSON file per source module, embedded as the
// resource ":/definitions/<module>.json" and found by the module key "PROGRAM$module".
//
//   { "module": "ZAVODEMO$zavod002",
//     "windows": { "BROWSEBYNAME$BROWSEWINDOW": { "type": "document", "title": ..., "controls": [...] } },
//     "reports": { "REPORTBYNAME$REPORT": { ... } } }
//
// A definition that names an unknown property is an error when it is built, never a silent
// default.

#include <QJsonObject>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

struct DefinitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The structure `structure` of section `section` ("windows" or "reports") of the module's
// definitions. Throws DefinitionError when the module or the structure is missing.
QJsonObject definition(std::string_view moduleKey, std::string_view section, std::string_view structure);

// Throws DefinitionError naming `where` when `object` has a key outside `allowed`.
void checkProperties(const QJsonObject& object, std::initializer_list<const char*> allowed, const std::string& where);

// "#RRGGBB" → 0xRRGGBB.
std::uint32_t parseColour(const QString& text, const std::string& where);

} // namespace rt
