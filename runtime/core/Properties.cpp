/*
 * Checks the values of a definition before they are stored, and throws DefinitionError for one
 * that does not fit. Each typed reader tests the variant's stored type first, because QVariant
 * would otherwise convert between types silently. Failures go through refuse, which joins the
 * definition, the property name and the offending value into one message. Lists of objects reuse
 * the same readers entry by entry, and property names are checked separately against a table of
 * known ones.
 */
#include "Properties.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace rt {

namespace {

// The value as the definition spells it, for messages.
std::string spelled(const QVariant& value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (json.isString())
        return "\"" + json.toString().toStdString() + "\"";
    if (json.isBool())
        return json.toBool() ? "true" : "false";
    // Seventeen significant digits tell any two doubles apart, at the price of spelling 0.1 as
    // 0.10000000000000001.
    if (json.isDouble())
        return QString::number(json.toDouble(), 'g', 17).toStdString();
    return "null";
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return true;
    default:
        return false;
    }
}

} // namespace

// Only references are kept, so the value, the place and the name must outlive this object.
PropertyValue::PropertyValue(const QVariant& value, const std::string& where, const QString& name)
    : value_(value), where_(where), name_(name)
{
}

std::string PropertyValue::where() const { return where_ + " \"" + name_.toStdString() + "\""; }

void PropertyValue::refuse(const std::string& requirement) const
{
    throw DefinitionError(where() + ": " + requirement + ", not " + spelled(value_));
}

std::string PropertyValue::text() const
{
    // Since refuse does not return, the conversion below sees only strings; the number 5 is
    // refused, not read as "5".
    if (value_.typeId() != QMetaType::QString)
        refuse("takes a text");
    return value_.toString().toStdString();
}

bool PropertyValue::flag() const
{
    if (value_.typeId() != QMetaType::Bool)
        refuse("takes true or false");
    return value_.toBool();
}

int PropertyValue::number(int low, int high) const
{
    // A value that is not numeric becomes NaN, which fails both comparisons and so takes the same
    // refusal as one out of range. The test is negated for that reason: n < low || n > high would
    // let NaN past the range check. With 0 to 10, 2.5 passes the range but differs from its floor,
    // 2.
    const double n = isNumber(value_) ? value_.toDouble() : NAN;
    if (!(n >= low && n <= high) || n != std::floor(n))
        refuse("takes a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return static_cast<int>(n);
}

std::uint32_t PropertyValue::colour() const
{
    bool ok = false;
    const QString text = value_.typeId() == QMetaType::QString ? value_.toString() : QString();
    // The flag ok turns true only if the digits parse, so a wrong type, length or first character
    // ends in the refusal too. "#FF8000" gives 0xFF8000.
    const std::uint32_t rgb = text.size() == 7 && text.startsWith('#') ? text.mid(1).toUInt(&ok, 16) : 0;
    if (!ok)
        refuse("colour must be #RRGGBB");
    return rgb;
}

QVariantMap PropertyValue::object() const
{
    if (value_.typeId() != QMetaType::QVariantMap)
        refuse("takes an object");
    return value_.toMap();
}

QVariantList PropertyValue::list() const
{
    if (value_.typeId() != QMetaType::QVariantList)
        refuse("takes a list");
    return value_.toList();
}

// An invalid variant, one that holds nothing, counts as null as well.
bool PropertyValue::isNull() const { return value_.typeId() == QMetaType::Nullptr || !value_.isValid(); }

std::vector<QVariantMap> objectList(const QVariantMap& object, const char* name, const std::string& where)
{
    std::vector<QVariantMap> out;
    const QString key = QLatin1String(name);
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return out;
    const PropertyValue list(it.value(), where, key);
    // The list is returned by value and lives until the loop ends, which part needs because it
    // refers to the entry. An entry that is not an object is refused under the list's own name.
    for (const QVariant& entry : list.list())
        out.push_back(list.part(entry).object());
    return out;
}

std::string useNameOf(const QVariantMap& object)
{
    const QVariant use = object.value("use");
    return use.typeId() == QMetaType::QString ? use.toString().toStdString() : "(unnamed)";
}

void checkPropertyNames(const QVariantMap& object, const char* const* names, std::size_t count, const std::string& where)
{
    // Goes through the names the object gives, not the table, so a property left out is no error.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool known = false;
        for (std::size_t i = 0; i < count && !known; ++i)
            known = it.key() == QLatin1String(names[i]);
        if (!known)
            throw DefinitionError(where + ": unknown property \"" + it.key().toStdString() + "\"");
    }
}

} // namespace rt
