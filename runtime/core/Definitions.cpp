#include "Definitions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <mutex>

namespace rt {

namespace {
void mergeModuleFile(QJsonObject& root, const QString& path, std::string_view moduleKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DefinitionError("cannot read " + path.toStdString());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull())
        throw DefinitionError(path.toStdString() + ": " + parseError.errorString().toStdString());
    const QJsonObject part = doc.object();
    checkProperties(part.keys(), {"module", "windows", "reports", "comment"}, path.toStdString());
    if (part.value("module").toString().toStdString() != moduleKey)
        throw DefinitionError(path.toStdString() + " names module " + part.value("module").toString().toStdString());
    for (const char* section : {"windows", "reports"}) {
        QJsonObject merged = root.value(section).toObject();
        const QJsonObject add = part.value(section).toObject();
        for (auto it = add.begin(); it != add.end(); ++it) {
            if (merged.contains(it.key()))
                throw DefinitionError(path.toStdString() + " defines " + it.key().toStdString() + " again");
            merged.insert(it.key(), it.value());
        }
        root.insert(section, merged);
    }
}

// Definitions never change while the program runs: module files are read once, and so are
// the windows built from them.
std::mutex cacheMutex;

QJsonObject moduleDefinitions(std::string_view moduleKey)
{
    static std::map<std::string, QJsonObject, std::less<>> cache;
    if (auto it = cache.find(moduleKey); it != cache.end())
        return it->second;
    const auto dollar = moduleKey.find('$');
    if (dollar == std::string_view::npos)
        throw DefinitionError("module key without '$': " + std::string(moduleKey));
    const QString module = QString::fromUtf8(moduleKey.substr(dollar + 1).data(),
                                             static_cast<int>(moduleKey.size() - dollar - 1));
    // A module's definitions may be split over "<module>.json" and "<module>-<part>.json"
    // (for example the report in one file and its progress window in another).
    QStringList names = QDir(":/definitions").entryList({module + ".json", module + "-*.json"}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw DefinitionError("no definitions for module " + std::string(moduleKey));
    QJsonObject root{{"module", QString::fromUtf8(moduleKey.data(), static_cast<int>(moduleKey.size()))}};
    for (const QString& name : names)
        mergeModuleFile(root, ":/definitions/" + name, moduleKey);
    cache.emplace(std::string(moduleKey), root);
    return root;
}

// The structure `structure` of section `section` ("windows" or "reports").
QJsonObject definition(std::string_view moduleKey, std::string_view section, std::string_view structure)
{
    const QJsonObject root = moduleDefinitions(moduleKey);
    const QJsonObject part = root.value(QString::fromUtf8(section.data(), static_cast<int>(section.size()))).toObject();
    const QString name = QString::fromUtf8(structure.data(), static_cast<int>(structure.size()));
    if (!part.contains(name))
        throw DefinitionError("no structure " + std::string(structure) + " in " + std::string(moduleKey));
    return part.value(name).toObject();
}

WindowType windowType(const QString& t, const std::string& where)
{
    if (t == "frame")
        return WindowType::Frame;
    if (t == "document")
        return WindowType::Document;
    if (t == "window")
        return WindowType::Window;
    throw DefinitionError(where + ": unknown window type " + t.toStdString());
}

Rect rect(const QJsonValue& v, const std::string& where)
{
    Rect r;
    if (v.isUndefined() || v.isNull())
        return r;
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        throw DefinitionError(where + ": \"at\" takes [x, y, width, height]");
    auto value = [](const QJsonValue& x) { return x.isNull() ? -1 : x.toInt(); };
    r.x = value(a[0]);
    r.y = value(a[1]);
    r.w = value(a[2]);
    r.h = value(a[3]);
    return r;
}

Font font(const QJsonObject& f, const std::string& where)
{
    checkProperties(f.keys(), {"name", "size", "weight"}, where + " font");
    return Font{f.value("name").toString().toStdString(), f.value("size").toInt(), f.value("weight").toInt()};
}

ControlType controlType(const QString& t, const std::string& where)
{
    static const std::map<QString, ControlType> types = {
        {"button", ControlType::Button}, {"entry", ControlType::Entry}, {"prompt", ControlType::Prompt},
        {"string", ControlType::String}, {"list", ControlType::List},   {"combo", ControlType::Combo},
        {"spin", ControlType::Spin},     {"image", ControlType::Image}, {"region", ControlType::Region},
        {"box", ControlType::Box}};
    auto it = types.find(t);
    if (it == types.end())
        throw DefinitionError(where + ": unknown control type " + t.toStdString());
    return it->second;
}

Control control(const QJsonObject& o, int& field, const std::string& window)
{
    const std::string where = window + " control " + o.value("use").toString("(unnamed)").toStdString();
    checkProperties(o.keys(), {"type", "use", "text", "at", "font", "icon", "picture", "format", "help", "tip",
                               "cursor", "image", "choices", "align", "disabled", "hidden", "default", "vscroll", "hscroll",
                               "toolbar", "range", "step", "border", "fill", "comment"},
                    where);
    Control c;
    c.type = controlType(o.value("type").toString(), where);
    c.use = o.value("use").toString().toStdString();
    c.field = c.use.empty() ? 0 : ++field;
    c.text = o.value("text").toString().toStdString();
    c.at = rect(o.value("at"), where);
    c.font = font(o.value("font").toObject(), where);
    c.icon = o.value("icon").toString().toStdString();
    c.picture = o.value("picture").toString().toStdString();
    c.format = o.value("format").toString().toStdString();
    c.help = o.value("help").toString().toStdString();
    c.tip = o.value("tip").toString().toStdString();
    c.cursor = o.value("cursor").toString().toStdString();
    c.imageFile = o.value("image").toString().toStdString();
    for (const QString& choice : o.value("choices").toString().split('|', Qt::SkipEmptyParts))
        c.choices.push_back(choice.toStdString());
    const QString align = o.value("align").toString("left");
    c.align = align == "center" ? Align::Center : align == "right" ? Align::Right : Align::Left;
    c.enabled = !o.value("disabled").toBool();
    c.hidden = o.value("hidden").toBool();
    c.isDefault = o.value("default").toBool();
    c.vscroll = o.value("vscroll").toBool();
    c.hscroll = o.value("hscroll").toBool();
    c.toolbar = o.value("toolbar").toBool();
    if (o.contains("range")) {
        const QJsonArray r = o.value("range").toArray();
        c.rangeLow = r.at(0).toInt();
        c.rangeHigh = r.at(1).toInt();
    }
    c.step = o.value("step").toInt(1);
    if (o.contains("border"))
        c.border = parseColour(o.value("border").toString(), where);
    if (o.contains("fill"))
        c.fill = parseColour(o.value("fill").toString(), where);
    return c;
}

MenuEntry menuEntry(const QJsonObject& o, int& field, const std::string& window)
{
    const std::string where = window + " menu " + o.value("use").toString("(unnamed)").toStdString();
    checkProperties(o.keys(), {"menu", "item", "check", "separator", "text", "use", "help", "std", "items", "comment"},
                    where);
    MenuEntry m;
    if (o.contains("menu")) {
        m.kind = MenuEntry::Kind::Menu;
        m.text = o.value("menu").toString().toStdString();
    } else if (o.contains("check")) {
        m.kind = MenuEntry::Kind::Check;
        m.text = o.value("check").toString().toStdString();
    } else if (o.contains("separator")) {
        m.kind = MenuEntry::Kind::Separator;
        m.text = o.value("text").toString().toStdString();
    } else if (o.contains("item")) {
        m.kind = MenuEntry::Kind::Item;
        m.text = o.value("item").toString().toStdString();
    } else {
        throw DefinitionError(where + ": a menu entry is a menu, item, check or separator");
    }
    m.use = o.value("use").toString().toStdString();
    m.field = m.use.empty() ? 0 : --field;
    m.help = o.value("help").toString().toStdString();
    m.stdAction = o.value("std").toInt();
    for (const auto& item : o.value("items").toArray())
        m.items.push_back(menuEntry(item.toObject(), field, window));
    return m;
}
} // namespace

WindowDefinition parseWindowDefinition(const QJsonObject& def, const std::string& where)
{
    checkProperties(def.keys(), {"type", "title", "at", "font", "icon", "timer", "hscroll", "vscroll", "status",
                                 "menu", "controls", "comment"},
                    where);
    WindowDefinition w;
    w.type = windowType(def.value("type").toString("window"), where);
    w.title = def.value("title").toString().toStdString();
    w.at = rect(def.value("at"), where);
    w.font = font(def.value("font").toObject(), where);
    w.icon = def.value("icon").toString().toStdString();
    w.timer = def.value("timer").toInt();
    w.hscroll = def.value("hscroll").toBool();
    w.vscroll = def.value("vscroll").toBool();
    for (const auto& z : def.value("status").toArray())
        w.statusZones.push_back(z.toInt());
    int menuField = 0;
    for (const auto& m : def.value("menu").toArray())
        w.menu.push_back(menuEntry(m.toObject(), menuField, where));
    int field = 0;
    for (const auto& c : def.value("controls").toArray())
        w.controls.push_back(control(c.toObject(), field, where));
    return w;
}

const WindowDefinition& windowDefinition(std::string_view moduleKey, std::string_view structure)
{
    static std::map<std::pair<std::string, std::string>, WindowDefinition> cache;
    std::lock_guard<std::mutex> lock(cacheMutex);
    std::pair<std::string, std::string> key{moduleKey, structure};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const std::string where = key.first + " " + key.second;
    WindowDefinition parsed = parseWindowDefinition(definition(moduleKey, "windows", structure), where);
    return cache.emplace(std::move(key), std::move(parsed)).first->second;
}

QByteArray reportDefinitionText(std::string_view moduleKey, std::string_view structure)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    return QJsonDocument(definition(moduleKey, "reports", structure)).toJson(QJsonDocument::Compact);
}

void checkProperties(const QStringList& keys, std::initializer_list<const char*> allowed, const std::string& where)
{
    for (const QString& key : keys) {
        bool known = false;
        for (const char* a : allowed)
            known = known || key == QLatin1String(a);
        if (!known)
            throw DefinitionError(where + ": unknown property \"" + key.toStdString() + "\"");
    }
}

std::uint32_t parseColour(const QString& text, const std::string& where)
{
    bool ok = false;
    const std::uint32_t rgb = text.startsWith('#') ? text.mid(1).toUInt(&ok, 16) : 0;
    if (!ok || text.size() != 7)
        throw DefinitionError(where + ": colour must be #RRGGBB, not " + text.toStdString());
    return rgb;
}

} // namespace rt
