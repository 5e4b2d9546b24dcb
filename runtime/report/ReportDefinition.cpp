/*
 * Turns a report's JSON object into a checked ReportDefinition whose sizes are in thousandths of
 * an inch. Reading goes from the outside in: parseReportDefinition reads the report, band reads
 * each band, and control reads each control, with the font handed down at every level. Each level
 * first collects its properties in a draft through a property table, then works out what depends
 * on several of them, such as a control's default size from its font and picture. Definitions that
 * break a rule are refused with a DefinitionError naming the place. pageFont and the band lookups
 * also serve callers after parsing.
 */
#include "ReportDefinition.h"

#include <QFontMetricsF>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Definitions.h"
#include "core/FontFamilies.h"
#include "FontFallback.h"
#include "core/Picture.h"
#include "core/Properties.h"

namespace rt {

namespace {

// A point is 1/72 inch and a page unit 1/1000 inch, so one point is about 13.89 units.
constexpr double milsPerPoint = 1000.0 / 72.0;

// The reports' own font family, also where a definition names none.
std::string defaultFamily() { return installedFamily("Arial"); }

// An empty entry means the definition gave none, which differs from a given 0; whoever reads the
// measures picks the default.
struct Measures {
    std::optional<int> x, y, w, h;
};

// [x, y] or [x, y, width, height] in thousandths of an inch; null or a missing entry takes the
// default.
Measures measures(const PropertyValue& v)
{
    Measures m;
    if (v.isNull())
        return m;
    if (v.value().typeId() != QMetaType::QVariantList)
        v.refuse("takes [x, y] or [x, y, width, height]");
    const QVariantList a = v.list();
    if (a.size() != 2 && a.size() != 4)
        v.refuse("takes [x, y] or [x, y, width, height]");
    // Handles both a two-entry list, where width and height lie past the end, and an explicit
    // null: [null, null, 2000, 300] gives only a size. Positions may be negative, down to a
    // thousand inches, but sizes may not.
    auto entry = [&](int i) -> std::optional<int> {
        if (i >= a.size() || a[i].isNull())
            return std::nullopt;
        const QVariant& n = a[i];
        const bool number = n.typeId() == QMetaType::Double || n.typeId() == QMetaType::LongLong ||
                            n.typeId() == QMetaType::Int;
        if (!number || n.toDouble() < (i < 2 ? -1e6 : 0))
            v.refuse("holds numbers of thousandths of an inch");
        return n.toInt();
    };
    m.x = entry(0);
    m.y = entry(1);
    m.w = entry(2);
    m.h = entry(3);
    return m;
}

// An empty name selects the default family rather than the inherited one; leaving the name out
// keeps the inherited family.
constexpr Property<ReportFont> fontProperties[] = {
    {"name",
     [](ReportFont& f, const PropertyValue& v) {
         const std::string name = v.text();
         f.family = name.empty() ? defaultFamily() : installedFamily(name);
     }},
    {"size", [](ReportFont& f, const PropertyValue& v) { f.points = v.number(1, INT_MAX); }},
    {"weight", [](ReportFont& f, const PropertyValue& v) { f.weight = v.number(1, 1000); }},
};

// The font `v` gives, each property it does not name taken from `inherited`.
ReportFont reportFont(const PropertyValue& v, const ReportFont& inherited)
{
    // Starting from a copy makes fonts cascade. With Arial 10 at weight 400 for the report, a band
    // giving only size 14 gets Arial 14 at 400, and a control in it giving only weight 700 gets
    // Arial 14 at 700.
    ReportFont font = inherited;
    setProperties(font, v.object(), fontProperties, v.where());
    return font;
}

constexpr std::pair<const char*, ReportControlType> controlTypes[] = {
    {"string", ReportControlType::String}, {"field", ReportControlType::Field},
    {"box", ReportControlType::Box}, {"count", ReportControlType::Count}};
constexpr std::pair<const char*, BandKind> bandKinds[] = {
    {"header", BandKind::Header}, {"detail", BandKind::Detail}, {"footer", BandKind::Footer},
    {"form", BandKind::Form}, {"groupfooter", BandKind::GroupFooter}};
constexpr std::pair<const char*, Orientation> orientations[] = {
    {"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}};

// A measured size in whole thousandths of an inch. A definition may ask for an absurd font or
// picture; its size stops at a thousand inches, far beyond any page, so that it stays a number
// and placing it never overflows.
int extent(double thousandths)
{
    constexpr double largest = 1'000'000;
    // Rounding up keeps the content from being cut: 166.2 becomes 167. The limit is applied before
    // the cast, since converting a double too large for an int is undefined.
    return static_cast<int>(std::min(std::ceil(thousandths), largest));
}

// The size of what a control shows: a string's text, or a picture's positions at the font's
// average character width; one line high.
QSize contentSize(const ReportControl& c)
{
    // pageFont sizes its font with one pixel per page unit, so these metrics are already
    // thousandths of an inch and need no conversion.
    const QFontMetricsF metrics(pageFont(c.font));
    const int height = extent(metrics.height());
    switch (c.type) {
    case ReportControlType::String:
        return {extent(metrics.horizontalAdvance(QString::fromStdString(c.text))), height};
    case ReportControlType::Field:
    case ReportControlType::Count: {
        const Picture picture = Picture::parse(c.picture);
        // Number pictures are measured by the digit 0, others by the average character. At 80
        // units per position, a picture of 25 positions is 2000 units wide.
        const double perPosition = picture.kind == Picture::Kind::Number ? metrics.horizontalAdvance(QLatin1Char('0'))
                                                                         : metrics.averageCharWidth();
        return {extent(picture.width * perPosition), height};
    }
    case ReportControlType::Box:
        return {0, 0};
    }
    return {};
}

// A control as its properties are read: its measures wait for its font and picture.
struct ControlDraft {
    ReportControl control;
    std::optional<Measures> at;
    // Tells a type that was given from the control's initial one, so that a missing type can be
    // refused.
    bool typed = false;
};

constexpr Property<ControlDraft> controlProperties[] = {
    {"type",
     [](ControlDraft& d, const PropertyValue& v) {
         d.control.type = v.choice("report control type", controlTypes);
         d.typed = true;
     }},
    {"use", [](ControlDraft& d, const PropertyValue& v) { d.control.use = v.text(); }},
    {"text", [](ControlDraft& d, const PropertyValue& v) { d.control.text = v.text(); }},
    {"picture", [](ControlDraft& d, const PropertyValue& v) { d.control.picture = v.text(); }},
    {"counts", [](ControlDraft& d, const PropertyValue& v) { d.control.counts = v.text(); }},
    {"at", [](ControlDraft& d, const PropertyValue& v) { d.at = measures(v); }},
    {"font", [](ControlDraft& d, const PropertyValue& v) { d.control.font = reportFont(v, d.control.font); }},
    {"border", [](ControlDraft& d, const PropertyValue& v) { d.control.border = v.colour(); }},
    {"fill", [](ControlDraft& d, const PropertyValue& v) { d.control.fill = v.colour(); }},
    {"comment", [](ControlDraft&, const PropertyValue& v) { v.text(); }},
};

// Builds one control from its properties. The counter field is shared by all bands of the report,
// so the numbers run on from band to band in reading order.
ReportControl control(const QVariantMap& o, const ReportFont& bandFont, int& field, const std::string& band)
{
    const std::string where = band + " control " + useNameOf(o);
    ControlDraft d;
    d.control.font = bandFont;
    setProperties(d, o, controlProperties, where);
    if (!d.typed)
        throw DefinitionError(where + ": unknown report control type \"\"");
    ReportControl c = std::move(d.control);
    // Only controls with a use name are numbered, from 1; the others get 0 and do not advance the
    // counter.
    c.field = c.use.empty() ? 0 : ++field;
    const bool showsValue = c.type == ReportControlType::Field || c.type == ReportControlType::Count;
    if (showsValue && Picture::parse(c.picture).kind == Picture::Kind::None)
        throw DefinitionError(where + ": a field needs a picture such as \"s25\" or \"n3\"");
    if (c.type == ReportControlType::Box && !d.at)
        throw DefinitionError(where + ": a box needs its size");
    // Each missing measure is filled on its own: the position falls back to the band's corner, the
    // size to the content. A control at [100, 50] keeps that position and takes its width and
    // height from contentSize.
    const Measures m = d.at.value_or(Measures{});
    const QSize content = contentSize(c);
    c.at = QRect(m.x.value_or(0), m.y.value_or(0), m.w.value_or(content.width()), m.h.value_or(content.height()));
    return c;
}

// A band as its properties are read: its controls and size come after its font.
struct BandDraft {
    BandDefinition band;
    Measures at;
    ReportFont font;
    bool kindGiven = false;
};

constexpr Property<BandDraft> bandProperties[] = {
    {"kind",
     [](BandDraft& d, const PropertyValue& v) {
         d.band.kind = v.choice("band kind", bandKinds);
         d.kindGiven = true;
     }},
    {"use", [](BandDraft& d, const PropertyValue& v) { d.band.use = v.text(); }},
    {"at", [](BandDraft& d, const PropertyValue& v) { d.at = measures(v); }},
    {"font", [](BandDraft& d, const PropertyValue& v) { d.font = reportFont(v, d.font); }},
    {"controls", nullptr}, // read by band, in the band's font
    {"comment", [](BandDraft&, const PropertyValue& v) { v.text(); }},
};

// Builds one band. The report's detail area must already be set, because its width is the default
// width of a band.
BandDefinition band(const QVariantMap& o, const ReportDefinition& report, const ReportFont& font, int& field,
                    const std::string& where)
{
    BandDraft d;
    d.font = font;
    setProperties(d, o, bandProperties, where);
    if (!d.kindGiven)
        throw DefinitionError(where + ": unknown band kind \"\"");
    BandDefinition b = std::move(d.band);
    const std::string bandWhere = where + " band " + (b.use.empty() ? o.value("kind").toString().toStdString() : b.use);
    // The controls are read after all the band's own properties, so they inherit its font wherever
    // that stands in the definition.
    for (const QVariantMap& c : objectList(o, "controls", bandWhere))
        b.controls.push_back(control(c, d.font, field, bandWhere));
    int fitHeight = 0;
    // QRect's bottom is y + height - 1, hence the added 1: a control at y 100 with height 167 has
    // its bottom at 266 and needs a band 267 high. A band without controls gets height 0.
    for (const ReportControl& c : b.controls)
        fitHeight = std::max(fitHeight, c.at.bottom() + 1);
    const Measures& m = d.at;
    // A position that is not given is stored as -1. Detail bands and group footers always end up
    // with it, since the check below refuses a position for them.
    b.x = m.x.value_or(-1);
    b.y = m.y.value_or(-1);
    b.width = m.w.value_or(report.detailArea.width());
    b.height = m.h.value_or(fitHeight);
    const bool flows = b.kind == BandKind::Detail || b.kind == BandKind::GroupFooter;
    if (flows && (m.x || m.y))
        throw DefinitionError(bandWhere + ": the flow places detail bands and group footers; give only their size");
    if (b.kind == BandKind::Detail && b.use.empty())
        throw DefinitionError(bandWhere + ": a detail band needs a use name to be printed by");
    return b;
}

// A report as its properties are read: its bands come after its detail area and font.
struct ReportDraft {
    ReportDefinition report;
    Measures detail;
    ReportFont font;
};

constexpr Property<ReportDraft> reportProperties[] = {
    {"title", [](ReportDraft& d, const PropertyValue& v) { d.report.title = v.text(); }},
    {"orientation",
     [](ReportDraft& d, const PropertyValue& v) { d.report.orientation = v.choice("orientation", orientations); }},
    {"text", [](ReportDraft& d, const PropertyValue& v) { d.report.text = v.text(); }},
    {"font", [](ReportDraft& d, const PropertyValue& v) { d.font = reportFont(v, d.font); }},
    {"detail", [](ReportDraft& d, const PropertyValue& v) { d.detail = measures(v); }},
    {"bands", nullptr}, // read by parseReportDefinition, in order
    {"comment", [](ReportDraft&, const PropertyValue& v) { v.text(); }},
};

} // namespace

QFont pageFont(const ReportFont& font)
{
    // A static local is initialised once, even with several threads calling, so the fallbacks are
    // installed before the first font is made here and not again.
    static const bool fallbacks = (installFontFallbacks(), true);
    (void)fallbacks;
    QFont f(QString::fromStdString(font.family.empty() ? defaultFamily() : font.family));
    // A 10 point font becomes 10 * 1000 / 72 = 138.9, rounded to 139 pixels, each standing for one
    // page unit. The minimum of 1 is there because QFont takes no pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.points * milsPerPoint))));
    f.setWeight(static_cast<QFont::Weight>(font.weight));
    // Page units are far finer than pixels: hinting to them would only distort the glyphs.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Null when the report has no such band. The parser also uses this to detect a second header,
// footer or form. The pointer leads into bands and is good only while that vector is unchanged.
const BandDefinition* ReportDefinition::pageBand(BandKind kind) const
{
    for (const BandDefinition& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Matches the use name exactly and only among detail bands; null when there is none. Parsing
// refuses duplicates, so at most one band can match.
const BandDefinition* ReportDefinition::detailBand(std::string_view use) const
{
    for (const BandDefinition& b : bands)
        if (b.kind == BandKind::Detail && b.use == use)
            return &b;
    return nullptr;
}

// Unlike page bands, group footers may be several; they come in definition order, which is the
// order Report places them in when a group ends.
std::vector<const BandDefinition*> ReportDefinition::groupFooters() const
{
    std::vector<const BandDefinition*> footers;
    for (const BandDefinition& b : bands)
        if (b.kind == BandKind::GroupFooter)
            footers.push_back(&b);
    return footers;
}

ReportDefinition parseReportDefinition(const QJsonObject& object, std::string_view moduleKey, std::string_view structure)
{
    const std::string where = std::string(moduleKey) + " " + std::string(structure);
    const QVariantMap properties = object.toVariantMap();
    ReportDraft d;
    // The root of the font cascade: 10 points at weight 400, unless the report's own font changes
    // it.
    d.font = ReportFont{defaultFamily(), 10, 400};
    setProperties(d, properties, reportProperties, where);
    ReportDefinition report = std::move(d.report);
    report.moduleKey = moduleKey;
    report.structure = structure;
    const Measures& area = d.detail;
    // The detail area has no defaults: all four entries are required, and the width and height
    // must be above zero.
    if (!area.x || !area.y || !area.w || !area.h || *area.w <= 0 || *area.h <= 0)
        throw DefinitionError(where + ": the detail area takes [x, y, width, height]");
    report.detailArea = QRect(*area.x, *area.y, *area.w, *area.h);
    const ReportFont& font = d.font;
    int field = 0;
    for (const QVariantMap& b : objectList(properties, "bands", where)) {
        BandDefinition band_ = band(b, report, font, field, where);
        const bool pageBand = band_.kind == BandKind::Header || band_.kind == BandKind::Footer || band_.kind == BandKind::Form;
        // The band is checked against those already stored, so this must come before it is added,
        // or it would find itself.
        if (pageBand && report.pageBand(band_.kind))
            throw DefinitionError(where + ": a second page " + b.value("kind").toString().toStdString() + " band");
        if (band_.kind == BandKind::Detail && report.detailBand(band_.use))
            throw DefinitionError(where + ": a second detail band " + band_.use);
        report.bands.push_back(std::move(band_));
    }
    // This waits until all bands are read, because a count may name a detail band defined after
    // it. A count naming no band is allowed: Report then shows the group's total.
    for (const BandDefinition& b : report.bands)
        for (const ReportControl& c : b.controls)
            if (c.type == ReportControlType::Count && !c.counts.empty() && !report.detailBand(c.counts))
                throw DefinitionError(where + ": control " + c.use + " counts " + c.counts + ", which is no detail band");
    return report;
}

} // namespace rt
