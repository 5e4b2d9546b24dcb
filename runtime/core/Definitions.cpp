/*
 * Turns a module's JSON resources into parsed window definitions and report texts. A request takes
 * one lock, has the module's files merged and cached, and looks up the named structure; a window
 * is then read through tables that pair each accepted property name with the function that stores
 * its value. Named controls and menu entries are numbered on the way, controls upwards from 1 and
 * menu entries downwards from -1. A failed load or parse is not cached, so the next request tries
 * again.
 */
#include "Definitions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <map>
#include <mutex>
#include <optional>

#include "Properties.h"

namespace rt {

namespace {
// Adds the windows and reports of one file to `root`. The file must name the very module key asked
// for, so one that matches the name pattern but belongs to another module stops the load. JSON
// whose top level is an array yields an empty object here and fails on the same test, its module
// being empty.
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
    static constexpr const char* moduleProperties[] = {"module", "windows", "reports", "comment"};
    checkPropertyNames(part.toVariantMap(), moduleProperties, std::size(moduleProperties), path.toStdString());
    if (part.value("module").toString().toStdString() != moduleKey)
        throw DefinitionError(path.toStdString() + " names module " + part.value("module").toString().toStdString());
    for (const char* section : {"windows", "reports"}) {
        // QJsonObject is a value, so this is a copy that has to be put back into `root` below. For
        // the first file the section is absent and starts out empty.
        QJsonObject merged = root.value(section).toObject();
        const QJsonObject add = part.value(section).toObject();
        for (auto it = add.begin(); it != add.end(); ++it) {
            // insert would silently replace an earlier structure of the same name, so a structure
            // may stand in only one of the module's files.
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

// The caller must hold cacheMutex, as windowDefinition and reportDefinitionText do, because the
// static cache has no lock of its own. Files are found by what follows the first '$': in
// "ZAVODEMO$zavod002" it is at index 8, which leaves 17 - 8 - 1 = 8 characters, "zavod002".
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
    // Stored only once all files have merged, so an exception above leaves no half-filled module
    // in the cache.
    cache.emplace(std::string(moduleKey), root);
    return root;
}

// The structure `structure` of section `section` ("windows" or "reports").
QJsonObject definition(std::string_view moduleKey, std::string_view section, std::string_view structure)
{
    const QJsonObject root = moduleDefinitions(moduleKey);
    const QJsonObject part = root.value(QString::fromUtf8(section.data(), static_cast<int>(section.size()))).toObject();
    const QString name = QString::fromUtf8(structure.data(), static_cast<int>(structure.size()));
    // A missing name has to be caught here: value() would turn it into an empty object, which
    // looks like a structure with nothing set.
    if (!part.contains(name))
        throw DefinitionError("no structure " + std::string(structure) + " in " + std::string(moduleKey));
    return part.value(name).toObject();
}

constexpr std::pair<const char*, WindowType> windowTypes[] = {
    {"frame", WindowType::Frame}, {"document", WindowType::Document}, {"window", WindowType::Window}};
constexpr std::pair<const char*, ControlType> controlTypes[] = {
    {"button", ControlType::Button}, {"entry", ControlType::Entry}, {"prompt", ControlType::Prompt},
    {"string", ControlType::String}, {"list", ControlType::List},   {"combo", ControlType::Combo},
    {"spin", ControlType::Spin},     {"image", ControlType::Image}, {"region", ControlType::Region},
    {"box", ControlType::Box}};
constexpr std::pair<const char*, Align> alignments[] = {
    {"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}};

// Dialog units; -1 (or null) is the runtime's default.
constexpr int largestMeasure = 32767;

// [x, y, width, height], each a number of dialog units or null for the runtime's default.
Rect rect(const PropertyValue& v)
{
    const QVariantList a = v.list();
    if (a.size() != 4)
        v.refuse("takes [x, y, width, height]");
    // Position may be negative, down to -32767, while width and height start at -1. [10, null,
    // 200, null] gives {10, -1, 200, -1}, so a written -1 and a null mean the same afterwards.
    int m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = a[i].isNull() ? -1 : v.part(a[i]).number(i < 2 ? -largestMeasure : -1, largestMeasure);
    return Rect{m[0], m[1], m[2], m[3]};
}

constexpr Property<Font> fontProperties[] = {
    {"name", [](Font& f, const PropertyValue& v) { f.name = v.text(); }},
    {"size", [](Font& f, const PropertyValue& v) { f.size = v.number(1, 1000); }},
    {"weight", [](Font& f, const PropertyValue& v) { f.weight = v.number(1, 1000); }},
};

Font font(const PropertyValue& v)
{
    // Properties the definition leaves out keep the defaults of Font.
    Font f;
    setProperties(f, v.object(), fontProperties, v.where());
    return f;
}

// A new control property needs a row here to be accepted. "disabled" is stored inverted, in
// `enabled`, and "comment" reads its value as text only to check it, then drops it.
constexpr Property<Control> controlProperties[] = {
    {"type", [](Control& c, const PropertyValue& v) { c.type = v.choice("control type", controlTypes); }},
    {"use", [](Control& c, const PropertyValue& v) { c.use = v.text(); }},
    {"text", [](Control& c, const PropertyValue& v) { c.text = v.text(); }},
    {"at", [](Control& c, const PropertyValue& v) { c.at = rect(v); }},
    {"font", [](Control& c, const PropertyValue& v) { c.font = font(v); }},
    {"icon", [](Control& c, const PropertyValue& v) { c.icon = v.text(); }},
    {"picture", [](Control& c, const PropertyValue& v) { c.picture = v.text(); }},
    {"format", [](Control& c, const PropertyValue& v) { c.format = v.text(); }},
    {"help", [](Control& c, const PropertyValue& v) { c.help = v.text(); }},
    {"tip", [](Control& c, const PropertyValue& v) { c.tip = v.text(); }},
    {"cursor", [](Control& c, const PropertyValue& v) { c.cursor = v.text(); }},
    {"image", [](Control& c, const PropertyValue& v) { c.imageFile = v.text(); }},
    {"choices",
     [](Control& c, const PropertyValue& v) {
         // Empty parts are skipped: "Red||Blue" gives two choices, not three.
         for (const QString& choice : QString::fromStdString(v.text()).split('|', Qt::SkipEmptyParts))
             c.choices.push_back(choice.toStdString());
     }},
    {"align", [](Control& c, const PropertyValue& v) { c.align = v.choice("alignment", alignments); }},
    {"disabled", [](Control& c, const PropertyValue& v) { c.enabled = !v.flag(); }},
    {"hidden", [](Control& c, const PropertyValue& v) { c.hidden = v.flag(); }},
    {"default", [](Control& c, const PropertyValue& v) { c.isDefault = v.flag(); }},
    {"cancel", [](Control& c, const PropertyValue& v) { c.isCancel = v.flag(); }},
    {"vscroll", [](Control& c, const PropertyValue& v) { c.vscroll = v.flag(); }},
    {"hscroll", [](Control& c, const PropertyValue& v) { c.hscroll = v.flag(); }},
    {"toolbar", [](Control& c, const PropertyValue& v) { c.toolbar = v.flag(); }},
    {"range",
     [](Control& c, const PropertyValue& v) {
         const QVariantList r = v.list();
         if (r.size() != 2)
             v.refuse("takes [low, high]");
         c.rangeLow = v.part(r[0]).number(INT_MIN, INT_MAX);
         // The low end just stored is the least the high end may be, so [5, 5] is accepted and [5,
         // 3] refused; the low end must therefore be read first.
         c.rangeHigh = v.part(r[1]).number(c.rangeLow, INT_MAX);
     }},
    {"step", [](Control& c, const PropertyValue& v) { c.step = v.number(1, INT_MAX); }},
    {"border", [](Control& c, const PropertyValue& v) { c.border = v.colour(); }},
    {"fill", [](Control& c, const PropertyValue& v) { c.fill = v.colour(); }},
    {"comment", [](Control&, const PropertyValue& v) { v.text(); }},
};

// `field` is the window's running counter, shared by its controls through the reference.
Control control(const QVariantMap& o, int& field, const std::string& window)
{
    const std::string where = window + " control " + useNameOf(o);
    // An absent property runs no setter, so without this test the control would quietly keep the
    // default type.
    if (!o.contains("type"))
        throw DefinitionError(where + ": unknown control type \"\"");
    Control c;
    setProperties(c, o, controlProperties, where);
    // Only a control with a use name takes a number: named, unnamed, named gives 1, 0, 2.
    // Focus.cpp finds controls by this number and lets none with 0 take the focus.
    c.field = c.use.empty() ? 0 : ++field;
    return c;
}

// A menu entry as its properties are read: exactly one of a menu, an item, a check item or a
// separator, the first three with their text as that property's value, a separator in "text".
struct MenuDraft {
    MenuEntry entry;
    // How many kind properties were met; it must be exactly 1 once the entry is read.
    int kinds = 0;
    // Kept apart from entry.text so that menuEntry can judge it after all properties are read,
    // whatever their order. No value means the property was absent, which differs from an empty
    // text.
    std::optional<std::string> text;
};

// Shared by the four kind properties. The count rises before the value is read, so an entry with
// both "item" and "check" is refused at whichever comes second. A separator's value is a flag and
// not a text, and false is refused.
void menuKind(MenuDraft& d, MenuEntry::Kind kind, const PropertyValue& v)
{
    if (++d.kinds > 1)
        v.refuse("is a second kind for one menu entry");
    d.entry.kind = kind;
    if (kind != MenuEntry::Kind::Separator)
        d.entry.text = v.text();
    else if (!v.flag())
        v.refuse("takes true");
}

constexpr Property<MenuDraft> menuProperties[] = {
    {"menu", [](MenuDraft& d, const PropertyValue& v) { menuKind(d, MenuEntry::Kind::Menu, v); }},
    {"item", [](MenuDraft& d, const PropertyValue& v) { menuKind(d, MenuEntry::Kind::Item, v); }},
    {"check", [](MenuDraft& d, const PropertyValue& v) { menuKind(d, MenuEntry::Kind::Check, v); }},
    {"separator", [](MenuDraft& d, const PropertyValue& v) { menuKind(d, MenuEntry::Kind::Separator, v); }},
    {"text", [](MenuDraft& d, const PropertyValue& v) { d.text = v.text(); }},
    {"use", [](MenuDraft& d, const PropertyValue& v) { d.entry.use = v.text(); }},
    {"help", [](MenuDraft& d, const PropertyValue& v) { d.entry.help = v.text(); }},
    {"std", [](MenuDraft& d, const PropertyValue& v) { d.entry.stdAction = v.number(0, INT_MAX); }},
    {"items", nullptr}, // read by menuEntry, which numbers them
    {"comment", [](MenuDraft&, const PropertyValue& v) { v.text(); }},
};

// Reads one entry and then its sub-entries by recursion, with one counter running through the
// whole menu tree.
MenuEntry menuEntry(const QVariantMap& o, int& field, const std::string& window)
{
    const std::string where = window + " menu " + useNameOf(o);
    MenuDraft d;
    setProperties(d, o, menuProperties, where);
    if (d.kinds == 0)
        throw DefinitionError(where + ": a menu entry is a menu, item, check or separator");
    if (d.text && d.entry.kind != MenuEntry::Kind::Separator)
        throw DefinitionError(where + ": \"text\" is a separator's; a menu, item or check gives its text as its value");
    if (d.text)
        d.entry.text = *d.text;
    MenuEntry m = std::move(d.entry);
    // Numbered before its items are read, so numbers fall in the order of the definition: a named
    // menu with two named items takes -1, -2 and -3, and the next named menu -4. The negative
    // range keeps them from clashing with the numbers of controls.
    m.field = m.use.empty() ? 0 : --field;
    for (const QVariantMap& item : objectList(o, "items", where))
        m.items.push_back(menuEntry(item, field, window));
    return m;
}

// "menu" and "controls" have no setter because their entries need a running counter, which a
// function given just the window and the value does not have.
constexpr Property<WindowDefinition> windowProperties[] = {
    {"type", [](WindowDefinition& w, const PropertyValue& v) { w.type = v.choice("window type", windowTypes); }},
    {"title", [](WindowDefinition& w, const PropertyValue& v) { w.title = v.text(); }},
    {"at", [](WindowDefinition& w, const PropertyValue& v) { w.at = rect(v); }},
    {"font", [](WindowDefinition& w, const PropertyValue& v) { w.font = font(v); }},
    {"icon", [](WindowDefinition& w, const PropertyValue& v) { w.icon = v.text(); }},
    {"timer", [](WindowDefinition& w, const PropertyValue& v) { w.timer = v.number(0, INT_MAX); }},
    {"hscroll", [](WindowDefinition& w, const PropertyValue& v) { w.hscroll = v.flag(); }},
    {"vscroll", [](WindowDefinition& w, const PropertyValue& v) { w.vscroll = v.flag(); }},
    {"status",
     [](WindowDefinition& w, const PropertyValue& v) {
         for (const QVariant& zone : v.list())
             w.statusZones.push_back(v.part(zone).number(-1, largestMeasure));
     }},
    {"menu", nullptr},     // entries, numbered by parseWindowDefinition
    {"controls", nullptr}, // likewise
    {"comment", [](WindowDefinition&, const PropertyValue& v) { v.text(); }},
};

} // namespace

// Takes no lock and uses neither cache, so it works on a property map from any source.
WindowDefinition parseWindowDefinition(const QVariantMap& def, const std::string& where)
{
    WindowDefinition w;
    setProperties(w, def, windowProperties, where);
    // Both counters start afresh for each window, so field numbers are unique only within one.
    // They follow the order of definition: a named control put in the middle shifts the numbers of
    // the named ones after it.
    int menuField = 0;
    for (const QVariantMap& m : objectList(def, "menu", where))
        w.menu.push_back(menuEntry(m, menuField, where));
    int field = 0;
    for (const QVariantMap& c : objectList(def, "controls", where))
        w.controls.push_back(control(c, field, where));
    return w;
}

// The lock is held through the parse, so two threads asking for one window cannot both build it.
// The reference stays valid after the lock is released, because std::map does not move its
// elements and nothing here erases or changes them.
const WindowDefinition& windowDefinition(std::string_view moduleKey, std::string_view structure)
{
    static std::map<std::pair<std::string, std::string>, WindowDefinition> cache;
    std::lock_guard<std::mutex> lock(cacheMutex);
    std::pair<std::string, std::string> key{moduleKey, structure};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Must be built before `key` is moved into the cache below.
    const std::string where = key.first + " " + key.second;
    // definition reaches the module cache and relies on the lock taken above. It must not lock
    // cacheMutex itself, since a std::mutex cannot be locked twice by one thread.
    WindowDefinition parsed = parseWindowDefinition(definition(moduleKey, "windows", structure).toVariantMap(), where);
    return cache.emplace(std::move(key), std::move(parsed)).first->second;
}

// The text is written anew from the merged JSON at each call, so it is compact and not the file's
// own bytes. No report text is cached, but the lock is still needed for the module cache.
QByteArray reportDefinitionText(std::string_view moduleKey, std::string_view structure)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    return QJsonDocument(definition(moduleKey, "reports", structure)).toJson(QJsonDocument::Compact);
}

} // namespace rt
