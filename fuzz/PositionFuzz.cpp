// The position text decoder: a text it accepts names key values the key can hold and a place
// that encodes again, within the driver's 255 characters, to the same values and place.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/Record.h"

namespace {

// The people file's shape: a 25-character name, a 16-bit family number, and keys on both.
const rt::FileDecl& declaration()
{
    static const rt::FileDecl decl = [] {
        rt::FileDecl d;
        d.recordSize = 25 * rt::MaxCharacterBytes + 2;
        d.fields = {{"NAME", rt::FieldType::Text, 0, 25}, {"FAMILYNBR", rt::FieldType::Int16, 25 * rt::MaxCharacterBytes, 2}};
        d.keys = {{"KEY_NAME", {1}}, {"KEY_FAMILY", {2, 1}}};
        return d;
    }();
    return decl;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int key = 1 + data[0] % 2;
    const std::string position(reinterpret_cast<const char*>(data + 1), size - 1);
    rt::files::Values values;
    std::int64_t rowid = 0;
    if (!rt::files::decodePosition(position, declaration(), key, values, rowid))
        return 0;
    for (const rt::files::Value& v : values)
        if (!v.isText() && (v.number < INT16_MIN || v.number > INT16_MAX))
            std::abort(); // a value no 16-bit field holds
    const std::string again = rt::files::encodePosition(key, values, rowid);
    if (again.size() > 255)
        std::abort();
    rt::files::Values back;
    std::int64_t backRow = 0;
    if (!rt::files::decodePosition(again, declaration(), key, back, backRow) || back != values || backRow != rowid)
        std::abort();
    return 0;
}
