#pragma once
// Two small files of items for the driver's tests and for the station that works on them
// beside the tests.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FixedText.h"
#include "files/DataFile.h"

#pragma pack(push, 1)
struct Item {
    rt::TextField<12> NAME;
    std::int16_t CODE;
    rt::TextField<8> NOTE;
};
#pragma pack(pop)

inline thread_local Item ITM{};

inline rt::FileDecl itemDeclaration(std::string name = "ITEMS")
{
    using rt::FieldType;
    return {"SQLITE",
            std::move(name),
            sizeof(Item),
            {{"NAME", FieldType::Text, offsetof(Item, NAME), decltype(Item::NAME)::width},
             {"CODE", FieldType::Int16, offsetof(Item, CODE), sizeof Item::CODE},
             {"NOTE", FieldType::Text, offsetof(Item, NOTE), decltype(Item::NOTE)::width}},
            {{"ITM:NAME", {1}}, {"ITM:CODE_NAME", {2, 1}}}};
}

inline rt::DataFile& items()
{
    static rt::DataFile file(itemDeclaration(), [] { return reinterpret_cast<char*>(&ITM); });
    return file;
}

// A second file of the same layout, for transactions over two files.
inline rt::DataFile& others()
{
    static rt::DataFile file(itemDeclaration("OTHERS"), [] { return reinterpret_cast<char*>(&ITM); });
    return file;
}

inline void setItem(std::string_view name, std::int16_t code, std::string_view note = "")
{
    rt::assignText(ITM.NAME, name);
    ITM.CODE = code;
    rt::assignText(ITM.NOTE, note);
}

inline std::string itemName() { return rt::clippedText(ITM.NAME); }
