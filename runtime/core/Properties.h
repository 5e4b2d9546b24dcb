#pragma once
// The properties a kind of definition may set, each with the setter that checks its value and
// stores it: one table per kind (a window, a control, a menu entry, a font, a report, a band, a
// report control), so that an unknown name, a value of the wrong type and a value outside its
// choices are all refused when the definition is built, naming the definition, the property
// and the value, never read as a silent default.
//
//   constexpr Property<Control> controlProperties[] = {
//       {"text", [](Control& c, const PropertyValue& v) { c.text = v.text(); }},
//       {"align", [](Control& c, const PropertyValue& v) { c.align = v.choice("alignment", alignments); }},
//       {"controls", nullptr}, // read by the caller
//   };
//   setProperties(control, object, controlProperties, where);

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Definitions.h"

namespace rt {

// One property's value as the definition gives it.
class PropertyValue {
public:
    PropertyValue(const QVariant& value,   /* the value as stored */
                  const std::string& where, /* the definition, for messages */
                  const QString& name);     /* the property's name */

    std::string text() const;                 // a string
    bool flag() const;                        // true or false
    int number(int low, int high) const;      // a whole number from low to high
    std::uint32_t colour() const;             // "#RRGGBB" as 0xRRGGBB
    QVariantMap object() const;               // an object, read by a table of its own
    QVariantList list() const;                // an array
    bool isNull() const;                      // null: "the runtime's default" where a measure allows it
    const QVariant& value() const { return value_; }
    // An entry of this property's list or object, read by the same name and place.
    PropertyValue part(const QVariant& entry) const { return PropertyValue(entry, where_, name_); }
    // Where the property stands: "<definition> \"<name>\"".
    std::string where() const;

    // The value of the choice whose name the definition gives; `kind` names what is chosen in
    // the message ("alignment").
    template <typename T, std::size_t N>
    T choice(const char* kind, const std::pair<const char*, T> (&choices)[N]) const
    {
        const std::string given = text();
        for (const auto& [name, value] : choices)
            if (given == name)
                return value;
        std::string names;
        for (std::size_t i = 0; i < N; ++i)
            names += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(choices[i].first);
        refuse(std::string("unknown ") + kind + " \"" + given + "\" (" + names + ")");
    }

    // Throws DefinitionError: "<where> "<name>": <requirement>, not <value>".
    [[noreturn]] void refuse(const std::string& requirement) const;

private:
    const QVariant& value_;
    const std::string& where_;
    const QString& name_;
};

// A property of the definitions of `Target`: its name, and the setter that checks and stores
// its value (null for a property its caller reads, such as a window's controls).
template <typename Target>
struct Property {
    const char* name;
    void (*set)(Target& target, const PropertyValue& value);
};

// The entries of the list property `name` of `object`, each an object (none when it is not
// given); throws DefinitionError naming `where` when it is not a list of objects.
std::vector<QVariantMap> objectList(const QVariantMap& object, const char* name, const std::string& where);

// The use name `object` gives, for messages: "(unnamed)" when it gives none.
std::string useNameOf(const QVariantMap& object);

// Throws DefinitionError naming `where` for a property `object` names that is not in `names`.
void checkPropertyNames(const QVariantMap& object, const char* const* names, std::size_t count,
                        const std::string& where);

// Sets `target` from every property of `object` by `table`; throws DefinitionError naming
// `where` for a property the table does not list or a value its setter refuses.
template <typename Target, std::size_t N>
void setProperties(Target& target, const QVariantMap& object, const Property<Target> (&table)[N],
                   const std::string& where)
{
    const char* names[N];
    for (std::size_t i = 0; i < N; ++i)
        names[i] = table[i].name;
    checkPropertyNames(object, names, N, where);
    for (const Property<Target>& property : table) {
        const QString name = QLatin1String(property.name);
        const auto it = object.constFind(name);
        if (it != object.constEnd() && property.set)
            property.set(target, PropertyValue(it.value(), where, name));
    }
}

} // namespace rt
