/*
 * Converts a fixed-layout record buffer to a list of typed values and back, moves those values
 * through SQLite parameters and columns, and turns a key's place into printable text. A read first
 * copies each column straight into its field; the first column that does not fit restarts the row
 * on a slower path that repairs text and keeps the values as stored. Those kept values come back
 * in on a later write or key lookup, where an empty list means the record alone tells everything.
 * Whole-record lists follow the declaration's field order, while keys name their fields by number
 * from 1.
 */
#include "Record.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/FixedText.h"

namespace rt::files {

std::string storedText(const char* field, std::size_t width) { return clippedText(field, width); }

Value fieldValue(const FieldDecl& field, const char* record)
{
    if (field.type == FieldType::Text)
        return Value::ofText(storedText(record + field.offset, field.bytes()));
    // Copied byte by byte rather than through a cast pointer, because a field's offset need not be
    // aligned for a 16-bit number.
    std::int16_t n;
    std::memcpy(&n, record + field.offset, sizeof n);
    return Value::ofNumber(n);
}

Values keyValues(const FileDecl& decl, const KeyDecl& key, const char* record)
{
    Values values;
    values.reserve(key.components.size());
    // Components count fields from 1, hence the field - 1; at() throws on a number outside the
    // declaration.
    for (int field : key.components)
        values.push_back(fieldValue(decl.fields.at(field - 1), record));
    return values;
}

Values keyValues(const FileDecl& decl, const KeyDecl& key, const char* record, const Values& stored)
{
    // An empty list means the record holds its stored values exactly, so the key can be taken from
    // the record. A filled list has one value for every field, not just the key's, and is
    // therefore indexed by field number.
    if (stored.empty())
        return keyValues(decl, key, record);
    Values values;
    values.reserve(key.components.size());
    for (int field : key.components)
        values.push_back(stored.at(std::size_t(field - 1)));
    return values;
}

Values recordValues(const FileDecl& decl, const char* record)
{
    Values values;
    values.reserve(decl.fields.size());
    for (const FieldDecl& f : decl.fields)
        values.push_back(fieldValue(f, record));
    return values;
}

std::string describe(const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Integer: return std::to_string(value.number);
    case Value::Kind::Real: return std::to_string(value.real);
    case Value::Kind::Text: return "the text '" + value.text.substr(0, 40) + (value.text.size() > 40 ? "...'" : "'");
    case Value::Kind::Null: return "no value";
    case Value::Kind::Blob: return "bytes";
    }
    return {};
}

namespace {
// The bytes of the whole, shortest-form UTF-8 character that begins at `i`, or 0 when the byte
// there begins none (a zero byte begins none either).
std::size_t characterBytes(std::string_view bytes, std::size_t i)
{
    // Reading past the end gives 0, which is below 0x80 and so never counts as a continuation: a
    // character cut off at the end of the text is refused without a separate length check.
    auto at = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
    auto continues = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
    const unsigned b = at(i);
    if (b >= 0x01 && b <= 0x7F)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin a two-byte form of a character that
    // fits in one byte.
    if (b >= 0xC2 && b <= 0xDF)
        return continues(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would spell a character that fits in two bytes;
        // after 0xED one above 0x9F would spell a surrogate, which UTF-8 does not allow.
        const unsigned lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return continues(i + 1, lo, hi) && continues(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // After 0xF0 a second byte below 0x90 would be a longer form than needed; after 0xF4 one
        // above 0x8F would pass U+10FFFF, the last code point.
        const unsigned lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return continues(i + 1, lo, hi) && continues(i + 2) && continues(i + 3) ? 4 : 0;
    }
    return 0;
}

// `bytes` as UTF-8: each byte that does not begin a whole, shortest-form character (and each
// zero byte) becomes U+FFFD.
std::string asUtf8(std::string_view bytes)
{
    static constexpr char Replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    // A bad byte advances by one only, so that a good character right after it is kept: E2 82 41
    // gives U+FFFD for E2, U+FFFD for the stray 82, then "A".
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = characterBytes(bytes, i);
        if (n == 0) {
            out += Replacement;
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}
} // namespace

bool holdValue(const FieldDecl& f, const Value& stored, char* record, std::string& problem)
{
    char* field = record + f.offset;
    if (f.type == FieldType::Text) {
        std::string text;
        switch (stored.kind) {
        // The text stays empty, so the field is filled as for an empty text.
        case Value::Kind::Null: break;
        case Value::Kind::Text:
        case Value::Kind::Blob: text = asUtf8(stored.text); break;
        case Value::Kind::Integer: text = std::to_string(stored.number); break;
        case Value::Kind::Real: text = std::to_string(stored.real); break;
        }
        assignText(field, f.bytes(), f.width, text);
        return true;
    }
    // The 0 stands when the stored value is null. An integer out of range, a real, a text or a
    // blob reaches the last branch and leaves the field untouched: 70000 is above 32767, so it is
    // reported rather than wrapped.
    std::int16_t n = 0;
    if (stored.kind == Value::Kind::Integer && stored.number >= INT16_MIN && stored.number <= INT16_MAX)
        n = static_cast<std::int16_t>(stored.number);
    else if (stored.kind != Value::Kind::Null) {
        problem = f.name + " holds " + describe(stored) + ", which its field of 16 bits cannot hold";
        return false;
    }
    std::memcpy(field, &n, sizeof n);
    return true;
}

Values differingValues(const FileDecl& decl, const char* record, Values stored)
{
    // The comparison includes the kind, so a null read as 0, or a blob read as the same bytes of
    // text, counts as different. One such field returns the values of the whole row, since later
    // lookups index the list by field.
    for (std::size_t i = 0; i < decl.fields.size(); ++i)
        if (!(fieldValue(decl.fields[i], record) == stored.at(i)))
            return stored;
    return {};
}

Values writtenValues(const FileDecl& decl, const char* record, const std::string& readRecord, const Values& readStored)
{
    Values values = recordValues(decl, record);
    // Without stored values, or without a full earlier record to compare against, there is nothing
    // to preserve and the record is written as it stands.
    if (readStored.empty() || readRecord.size() != decl.recordSize)
        return values;
    for (std::size_t i = 0; i < decl.fields.size(); ++i) {
        const FieldDecl& f = decl.fields[i];
        // Compares the raw field bytes, so a field counts as untouched only when it is identical
        // to what was read. A null that was read as 0 and left at 0 is thus written back as null.
        if (std::memcmp(record + f.offset, readRecord.data() + f.offset, f.bytes()) == 0)
            values[i] = readStored.at(i);
    }
    return values;
}

void bindValue(Statement& s, int index, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Integer: s.bind(index, value.number); break;
    case Value::Kind::Text: s.bind(index, std::string_view(value.text)); break;
    case Value::Kind::Null: s.bindNull(index); break;
    case Value::Kind::Real: s.bind(index, value.real); break;
    case Value::Kind::Blob: s.bindBlob(index, value.text); break;
    }
}

void bindValues(Statement& s, const Values& values, int first)
{
    for (const Value& v : values)
        bindValue(s, first++, v);
}

Value columnValue(const Statement& s, int column)
{
    Value v;
    switch (s.columnType(column)) {
    // The kind needs no setting here, as a new Value is already an Integer.
    case SQLITE_INTEGER: v.number = s.columnInt(column); break;
    case SQLITE_FLOAT:
        v.kind = Value::Kind::Real;
        v.real = s.columnReal(column);
        break;
    case SQLITE_TEXT: v = Value::ofText(std::string(s.columnText(column))); break;
    case SQLITE_BLOB:
        v.kind = Value::Kind::Blob;
        v.text = std::string(s.columnBlob(column));
        break;
    default: v.kind = Value::Kind::Null; break;
    }
    return v;
}

bool holdTextAsStored(const FieldDecl& f, std::string_view text, char* record)
{
    // A trailing blank could not be told from the field's padding: "AB " would read back as "AB".
    // Such a text is refused here so that the slower path can keep the stored form.
    if (text.size() > f.bytes() || (!text.empty() && text.back() == ' '))
        return false;
    // One pass over the bytes: whole characters, and no more of them than the field has.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto b = static_cast<unsigned char>(text[i]);
        // ASCII is tested inline to spare the call; a zero byte fails that test and is then
        // refused by characterBytes.
        const std::size_t n = b >= 0x01 && b <= 0x7F ? 1 : characterBytes(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    // The byte limit alone is not enough, since a field can have more bytes than characters: with
    // a width of 10 in 40 bytes, 11 ASCII letters pass the first check and fail here.
    if (characters > f.width)
        return false;
    // Nothing is written before this point, which is what leaves the field alone on a refusal.
    std::memcpy(record + f.offset, text.data(), text.size());
    std::memset(record + f.offset + text.size(), ' ', f.bytes() - text.size());
    return true;
}

bool holdNumberAsStored(const FieldDecl& f, std::int64_t number, char* record)
{
    if (number < INT16_MIN || number > INT16_MAX)
        return false;
    const auto held = static_cast<std::int16_t>(number);
    std::memcpy(record + f.offset, &held, sizeof held);
    return true;
}

namespace {
bool holdColumnAsStored(const Statement& s, int column, const FieldDecl& f, char* record)
{
    const int type = s.columnType(column);
    // The column's type must match before its value is taken. An integer in a text field goes to
    // the slower path, where its kind is kept instead of being lost in its digits.
    if (f.type == FieldType::Text)
        return type == SQLITE_TEXT && holdTextAsStored(f, s.columnText(column), record);
    return type == SQLITE_INTEGER && holdNumberAsStored(f, s.columnInt(column), record);
}

// Every column as stored, each put into its field (holdValue); `stored` gets them when some
// field does not hold its value as it is.
bool readStoredValues(const Statement& s, const FileDecl& decl, int first, char* record, Values& stored,
                      std::string& problem)
{
    // Clears what the direct path had already put into the record before it met a column that did
    // not fit.
    std::memset(record, 0, decl.recordSize);
    Values values;
    values.reserve(decl.fields.size());
    for (const FieldDecl& f : decl.fields) {
        values.push_back(columnValue(s, first++));
        // A failure leaves the record partly filled and `stored` still empty, so neither is usable
        // after a false result.
        if (!holdValue(f, values.back(), record, problem))
            return false;
    }
    stored = differingValues(decl, record, std::move(values));
    return true;
}
} // namespace

// Nearly every row holds what this program wrote: its columns go straight into the record, and
// the stored values are taken only for a row with a column that does not fit as it is.
bool readRecord(const Statement& s, const FileDecl& decl, int first, char* record, Values& stored,
                std::string& problem)
{
    std::memset(record, 0, decl.recordSize);
    stored.clear();
    int column = first;
    for (const FieldDecl& f : decl.fields)
        if (!holdColumnAsStored(s, column++, f, record))
            return readStoredValues(s, decl, first, record, stored, problem);
    return true;
}

namespace {
constexpr char Hex[] = "0123456789abcdef";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Capital letters are refused, as encodePosition writes lower case only.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool parseInt(std::string_view text, std::int64_t& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed: "12x" and an empty text fail, as does a number beyond 64
    // bits. On failure `out` may already have been changed.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}
} // namespace

std::string encodePosition(int keyNumber, const Values& values, std::int64_t rowid, bool storedDiffers)
{
    // For key 2 with the text "Ab", the number -5 and rowid 17 the result is "2:4162|-5|17", or
    // "2:4162|-5|~17" when the stored key differs.
    std::string out = std::to_string(keyNumber) + ":";
    for (const Value& v : values) {
        if (v.isText()) {
            // The bytes are taken unsigned because a negative char would shift to a negative index
            // into Hex.
            for (unsigned char c : v.text) {
                out += Hex[c >> 4];
                out += Hex[c & 15];
            }
        } else {
            out += std::to_string(v.number);
        }
        out += '|';
    }
    return out + (storedDiffers ? "~" : "") + std::to_string(rowid);
}

bool decodePosition(const std::string& position, const FileDecl& decl, int keyNumber, Values& values,
                    std::int64_t& rowid, bool* storedDiffers)
{
    std::string_view text = position;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    // The colon is part of the comparison, so a position of key 12 is not taken for one of key 1.
    const std::string prefix = std::to_string(keyNumber) + ":";
    if (text.size() > MaxPositionLength || text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    values.clear();
    for (int field : decl.keys.at(keyNumber - 1).components) {
        // Neither hex digits nor a number contain a bar, so the first one found ends the
        // component. On a later refusal `values` keeps the components decoded so far.
        const std::size_t bar = text.find('|');
        if (bar == std::string_view::npos)
            return false;
        const std::string_view part = text.substr(0, bar);
        text.remove_prefix(bar + 1);
        Value v;
        const FieldDecl& f = decl.fields.at(field - 1);
        if (f.type == FieldType::Text) {
            // Each byte takes two hex digits, so an odd count is malformed, and a text longer than
            // its field could not have come from a record.
            if (part.size() % 2 != 0 || part.size() / 2 > f.bytes())
                return false;
            v.kind = Value::Kind::Text;
            for (std::size_t i = 0; i < part.size(); i += 2) {
                const int hi = hexDigit(part[i]), lo = hexDigit(part[i + 1]);
                if (hi < 0 || lo < 0)
                    return false;
                v.text += static_cast<char>(hi * 16 + lo);
            }
        } else if (!parseInt(part, v.number) || v.number < INT16_MIN || v.number > INT16_MAX) {
            return false; // a number field holds 16 bits
        }
        values.push_back(std::move(v));
    }
    // Only the optional "~" and the rowid remain once each component has been taken off.
    const bool differs = !text.empty() && text.front() == '~';
    if (differs)
        text.remove_prefix(1);
    if (storedDiffers)
        *storedDiffers = differs;
    // A position the driver could not have given (it gives at most 255 characters) is none.
    return parseInt(text, rowid) && encodePosition(keyNumber, values, rowid, differs).size() <= MaxPositionLength;
}

std::size_t longestPosition(const FileDecl& decl, int keyNumber)
{
    std::size_t n = std::to_string(keyNumber).size() + 1 + 21; // prefix, "~" and a rowid of 20 digits
    for (int field : decl.keys.at(keyNumber - 1).components) {
        const FieldDecl& f = decl.fields.at(field - 1);
        // A text byte takes two digits and a number at most six characters, as in "-32768"; the 1
        // is the bar. Key 1 on a text of 40 bytes and a number gives 23 + 81 + 7 = 111.
        n += (f.type == FieldType::Text ? 2 * f.bytes() : 6) + 1;
    }
    return n;
}

} // namespace rt::files
