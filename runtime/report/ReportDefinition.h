#pragma once
// A report definition as the "reports" section of a module's definitions stores it. Measures
// are in thousandths of an inch ("mils"); control positions are relative to their band.
//
//   "REPORTBYNAME$REPORT": {
//     "title": "Name and Address Report",            // what a person sees the job called
//     "orientation": "landscape",                     // or "portrait" (the default)
//     "text": "Envelope10",                           // the paper name; optional
//     "font": {"name": "Arial", "size": 10, "weight": 400},  // every control's, unless its own
//     "detail": [500, 1500, 10000, 6240],             // the detail area: x, y, width, height
//     "bands": [
//       {"kind": "header", "at": [500, 500, 10000, 1000], "controls": [...]},
//       {"kind": "detail", "use": "?DETAIL1", "controls": [...]},
//       {"kind": "detail", "use": "?DETAIL2", "at": [null, null, null, 229], "controls": [...]},
//       {"kind": "footer", "at": [500, 7729, 10000, 250]},
//       {"kind": "form", "at": [500, 500, 10000, 7750]},
//       {"kind": "groupfooter", "use": "?GROUPFOOTER", "controls": [...]}
//     ]}
//
// Controls: {"type": "string", "use": "?STRING5", "text": "Name", "at": [104, 729]}
//           {"type": "field", "use": "?NPD:NAME", "picture": "s25", "at": [63, 167]}
//           {"type": "box", "border": "#000000", "fill": "#FFFFFF", "at": [0, 0, 3021, 677]}
//           {"type": "count", "use": "?NPD:NAME", "picture": "n3", "counts": "?LABEL", ...}
// "at" is [x, y] or [x, y, width, height]; null or a missing entry takes the default: a
// control's default size is the size of its contents (a field's: its picture's positions at
// the font's average character width); a band's default width is the detail area's and its
// default height fits its controls; a detail band's default position is where the flow puts it.
// A count shows how many detail bands (only those named by "counts", when given) have printed
// in its group; every detail band of the report is in the one group, which ends with the page
// that endPage or close finishes.

#include <QFont>
#include <QJsonObject>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum class Orientation { Portrait, Landscape };
enum class BandKind { Header, Detail, Footer, Form, GroupFooter };
enum class ReportControlType { String, Field, Box, Count };

struct ReportFont {
    std::string family;  // the installed family ("Arial" resolves to "Liberation Sans")
    int points = 10;
    int weight = 400;    // 400 normal, 700 bold
};

struct ReportControl {
    ReportControlType type = ReportControlType::String;
    int field = 0;                        // 1.. in definition order over the whole report; 0 unnamed
    std::string use;                      // "?NPD:NAME"
    std::string text;                     // a string's text
    std::string picture;                  // a field's or count's display picture
    std::string counts;                   // a count: the band it counts (empty: every detail band)
    QRect at;                             // relative to the band, default sizes resolved
    ReportFont font;
    std::optional<std::uint32_t> border;  // 0xRRGGBB; none: no border
    std::optional<std::uint32_t> fill;    // none: transparent
};

// -1 in a band's position means "placed by the layout".
struct BandDefinition {
    BandKind kind = BandKind::Detail;
    std::string use;
    int x = -1, y = -1;
    int width = 0, height = 0;           // resolved
    std::vector<ReportControl> controls;
};

struct ReportDefinition {
    std::string moduleKey;
    std::string structure;
    std::string title;                    // the print job's and PDF's name; blank: "Report"
    Orientation orientation = Orientation::Portrait;
    std::string text;                     // the paper name
    QRect detailArea;
    std::vector<BandDefinition> bands;

    // The band of `kind`, or null (a report has at most one of each page band).
    const BandDefinition* pageBand(BandKind kind) const;
    // The detail band with use name `use`, or null.
    const BandDefinition* detailBand(std::string_view use) const;
    // The group footers, in definition order.
    std::vector<const BandDefinition*> groupFooters() const;
};

// Builds the definition from its JSON object; throws DefinitionError naming the report and the
// offending band or control for an unknown property, kind or type, a malformed measure or
// colour, or a second page band of one kind.
ReportDefinition parseReportDefinition(const QJsonObject& object, std::string_view moduleKey,
                                       std::string_view structure);

// The font a report control asks for, ready to draw in page units (pixel size in mils).
QFont pageFont(const ReportFont& font);

} // namespace rt
