#include "ReportDefinition.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

#include "core/Definitions.h"
#include "core/FontFamilies.h"
#include "FontFallback.h"
#include "core/Picture.h"

namespace rt {

namespace {

constexpr double milsPerPoint = 1000.0 / 72.0;

// The reports' own font family, also where a definition names none.
std::string defaultFamily() { return installedFamily("Arial"); }

struct Measures {
    std::optional<int> x, y, w, h;
};

Measures measures(const QJsonValue& v, const std::string& where)
{
    Measures m;
    if (v.isUndefined() || v.isNull())
        return m;
    const QJsonArray a = v.toArray();
    if (!v.isArray() || (a.size() != 2 && a.size() != 4))
        throw DefinitionError(where + ": \"at\" takes [x, y] or [x, y, width, height]");
    auto entry = [&](int i) -> std::optional<int> {
        if (i >= a.size() || a[i].isNull())
            return std::nullopt;
        if (!a[i].isDouble() || a[i].toDouble() < (i < 2 ? -1e6 : 0))
            throw DefinitionError(where + ": \"at\" holds numbers of thousandths of an inch");
        return a[i].toInt();
    };
    m.x = entry(0);
    m.y = entry(1);
    m.w = entry(2);
    m.h = entry(3);
    return m;
}

ReportFont reportFont(const QJsonValue& v, const ReportFont& inherited, const std::string& where)
{
    if (v.isUndefined())
        return inherited;
    const QJsonObject f = v.toObject();
    checkProperties(f.keys(), {"name", "size", "weight"}, where + " font");
    ReportFont font = inherited;
    if (f.contains("name")) {
        const std::string name = f.value("name").toString().toStdString();
        font.family = name.empty() ? defaultFamily() : installedFamily(name);
    }
    if (f.contains("size"))
        font.points = f.value("size").toInt();
    if (f.contains("weight"))
        font.weight = f.value("weight").toInt();
    if (font.points <= 0 || font.weight < 1 || font.weight > 1000)
        throw DefinitionError(where + ": font size must be positive and weight 1 to 1000");
    return font;
}

ReportControlType controlType(const QString& t, const std::string& where)
{
    if (t == "string")
        return ReportControlType::String;
    if (t == "field")
        return ReportControlType::Field;
    if (t == "box")
        return ReportControlType::Box;
    if (t == "count")
        return ReportControlType::Count;
    throw DefinitionError(where + ": unknown report control type \"" + t.toStdString() + "\"");
}

BandKind bandKind(const QString& k, const std::string& where)
{
    if (k == "header")
        return BandKind::Header;
    if (k == "detail")
        return BandKind::Detail;
    if (k == "footer")
        return BandKind::Footer;
    if (k == "form")
        return BandKind::Form;
    if (k == "groupfooter")
        return BandKind::GroupFooter;
    throw DefinitionError(where + ": unknown band kind \"" + k.toStdString() + "\"");
}

// A measured size in whole thousandths of an inch. A definition may ask for an absurd font or
// picture; its size stops at a thousand inches, far beyond any page, so that it stays a number
// and placing it never overflows.
int extent(double thousandths)
{
    constexpr double largest = 1'000'000;
    return static_cast<int>(std::min(std::ceil(thousandths), largest));
}

// The size of what a control shows: a string's text, or a picture's positions at the font's
// average character width; one line high.
QSize contentSize(const ReportControl& c)
{
    const QFontMetricsF metrics(pageFont(c.font));
    const int height = extent(metrics.height());
    switch (c.type) {
    case ReportControlType::String:
        return {extent(metrics.horizontalAdvance(QString::fromStdString(c.text))), height};
    case ReportControlType::Field:
    case ReportControlType::Count: {
        const Picture picture = Picture::parse(c.picture);
        const double perPosition = picture.kind == Picture::Kind::Number ? metrics.horizontalAdvance(QLatin1Char('0'))
                                                                         : metrics.averageCharWidth();
        return {extent(picture.width * perPosition), height};
    }
    case ReportControlType::Box:
        return {0, 0};
    }
    return {};
}

ReportControl control(const QJsonObject& o, const ReportFont& bandFont, int& field, const std::string& band)
{
    const std::string where = band + " control " + o.value("use").toString("(unnamed)").toStdString();
    checkProperties(o.keys(), {"type", "use", "text", "picture", "counts", "at", "font", "border", "fill", "comment"}, where);
    ReportControl c;
    c.type = controlType(o.value("type").toString(), where);
    c.use = o.value("use").toString().toStdString();
    c.field = c.use.empty() ? 0 : ++field;
    c.text = o.value("text").toString().toStdString();
    c.picture = o.value("picture").toString().toStdString();
    c.counts = o.value("counts").toString().toStdString();
    c.font = reportFont(o.value("font"), bandFont, where);
    if (o.contains("border"))
        c.border = parseColour(o.value("border").toString(), where);
    if (o.contains("fill"))
        c.fill = parseColour(o.value("fill").toString(), where);
    const bool showsValue = c.type == ReportControlType::Field || c.type == ReportControlType::Count;
    if (showsValue && Picture::parse(c.picture).kind == Picture::Kind::None)
        throw DefinitionError(where + ": a field needs a picture such as \"s25\" or \"n3\"");
    if (c.type == ReportControlType::Box && !o.contains("at"))
        throw DefinitionError(where + ": a box needs its size");
    const Measures m = measures(o.value("at"), where);
    const QSize content = contentSize(c);
    c.at = QRect(m.x.value_or(0), m.y.value_or(0), m.w.value_or(content.width()), m.h.value_or(content.height()));
    return c;
}

BandDefinition band(const QJsonObject& o, const ReportDefinition& report, const ReportFont& font, int& field,
                    const std::string& where)
{
    checkProperties(o.keys(), {"kind", "use", "at", "font", "controls", "comment"}, where);
    BandDefinition b;
    b.kind = bandKind(o.value("kind").toString(), where);
    b.use = o.value("use").toString().toStdString();
    const std::string bandWhere = where + " band " + (b.use.empty() ? o.value("kind").toString().toStdString() : b.use);
    const ReportFont bandFont = reportFont(o.value("font"), font, bandWhere);
    for (const auto& c : o.value("controls").toArray())
        b.controls.push_back(control(c.toObject(), bandFont, field, bandWhere));
    int fitHeight = 0;
    for (const ReportControl& c : b.controls)
        fitHeight = std::max(fitHeight, c.at.bottom() + 1);
    const Measures m = measures(o.value("at"), bandWhere);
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

} // namespace

QFont pageFont(const ReportFont& font)
{
    static const bool fallbacks = (installFontFallbacks(), true);
    (void)fallbacks;
    QFont f(QString::fromStdString(font.family.empty() ? defaultFamily() : font.family));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.points * milsPerPoint))));
    f.setWeight(static_cast<QFont::Weight>(font.weight));
    // Page units are far finer than pixels: hinting to them would only distort the glyphs.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const BandDefinition* ReportDefinition::pageBand(BandKind kind) const
{
    for (const BandDefinition& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

const BandDefinition* ReportDefinition::detailBand(std::string_view use) const
{
    for (const BandDefinition& b : bands)
        if (b.kind == BandKind::Detail && b.use == use)
            return &b;
    return nullptr;
}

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
    checkProperties(object.keys(), {"title", "orientation", "text", "font", "detail", "bands", "comment"}, where);
    ReportDefinition report;
    report.moduleKey = moduleKey;
    report.structure = structure;
    const QString orientation = object.value("orientation").toString("portrait");
    if (orientation != "portrait" && orientation != "landscape")
        throw DefinitionError(where + ": orientation is \"portrait\" or \"landscape\"");
    report.orientation = orientation == "landscape" ? Orientation::Landscape : Orientation::Portrait;
    report.title = object.value("title").toString().toStdString();
    report.text = object.value("text").toString().toStdString();
    const Measures area = measures(object.value("detail"), where + " detail area");
    if (!area.x || !area.y || !area.w || !area.h || *area.w <= 0 || *area.h <= 0)
        throw DefinitionError(where + ": the detail area takes [x, y, width, height]");
    report.detailArea = QRect(*area.x, *area.y, *area.w, *area.h);
    const ReportFont font = reportFont(object.value("font"), ReportFont{defaultFamily(), 10, 400}, where);
    int field = 0;
    for (const auto& b : object.value("bands").toArray()) {
        BandDefinition band_ = band(b.toObject(), report, font, field, where);
        const bool pageBand = band_.kind == BandKind::Header || band_.kind == BandKind::Footer || band_.kind == BandKind::Form;
        if (pageBand && report.pageBand(band_.kind))
            throw DefinitionError(where + ": a second page " + b.toObject().value("kind").toString().toStdString() + " band");
        if (band_.kind == BandKind::Detail && report.detailBand(band_.use))
            throw DefinitionError(where + ": a second detail band " + band_.use);
        report.bands.push_back(std::move(band_));
    }
    for (const BandDefinition& b : report.bands)
        for (const ReportControl& c : b.controls)
            if (c.type == ReportControlType::Count && !c.counts.empty() && !report.detailBand(c.counts))
                throw DefinitionError(where + ": control " + c.use + " counts " + c.counts + ", which is no detail band");
    return report;
}

} // namespace rt
