#include "Record.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/FixedText.h"

namespace rt::files {

std::string storedText(const char* field, std::size_t width) { return clippedText(field, width); }

Value fieldValue(const FieldDecl& field, const char* record)
{
    Value v;
    if (field.type == FieldType::Text) {
        v.isText = true;
        v.text = storedText(record + field.offset, field.bytes());
    } else {
        std::int16_t n;
        std::memcpy(&n, record + field.offset, sizeof n);
        v.number = n;
    }
    return v;
}

Values keyValues(const FileDecl& decl, const KeyDecl& key, const char* record)
{
    Values values;
    values.reserve(key.components.size());
    for (int field : key.components)
        values.push_back(fieldValue(decl.fields.at(field - 1), record));
    return values;
}

void bindValue(Statement& s, int index, const Value& value)
{
    if (value.isText)
        s.bind(index, std::string_view(value.text));
    else
        s.bind(index, value.number);
}

void bindRecord(Statement& s, const FileDecl& decl, const char* record, int first)
{
    for (const FieldDecl& f : decl.fields)
        bindValue(s, first++, fieldValue(f, record));
}

void readRecord(const Statement& s, const FileDecl& decl, int first, char* record)
{
    std::memset(record, 0, decl.recordSize);
    for (const FieldDecl& f : decl.fields) {
        if (f.type == FieldType::Text) {
            assignText(record + f.offset, f.bytes(), f.width, s.columnText(first));
        } else {
            const auto n = static_cast<std::int16_t>(s.columnInt(first));
            std::memcpy(record + f.offset, &n, sizeof n);
        }
        ++first;
    }
}

namespace {
constexpr char Hex[] = "0123456789abcdef";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool parseInt(std::string_view text, std::int64_t& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}
} // namespace

std::string encodePosition(int keyNumber, const Values& values, std::int64_t rowid)
{
    std::string out = std::to_string(keyNumber) + ":";
    for (const Value& v : values) {
        if (v.isText) {
            for (unsigned char c : v.text) {
                out += Hex[c >> 4];
                out += Hex[c & 15];
            }
        } else {
            out += std::to_string(v.number);
        }
        out += '|';
    }
    return out + std::to_string(rowid);
}

bool decodePosition(const std::string& position, const FileDecl& decl, int keyNumber, Values& values,
                    std::int64_t& rowid)
{
    std::string_view text = position;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    const std::string prefix = std::to_string(keyNumber) + ":";
    if (text.size() > MaxPositionLength || text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    values.clear();
    for (int field : decl.keys.at(keyNumber - 1).components) {
        const std::size_t bar = text.find('|');
        if (bar == std::string_view::npos)
            return false;
        const std::string_view part = text.substr(0, bar);
        text.remove_prefix(bar + 1);
        Value v;
        const FieldDecl& f = decl.fields.at(field - 1);
        if (f.type == FieldType::Text) {
            if (part.size() % 2 != 0 || part.size() / 2 > f.bytes())
                return false;
            v.isText = true;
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
    // A position the driver could not have given (it gives at most 255 characters) is none.
    return parseInt(text, rowid) && encodePosition(keyNumber, values, rowid).size() <= MaxPositionLength;
}

std::size_t longestPosition(const FileDecl& decl, int keyNumber)
{
    std::size_t n = std::to_string(keyNumber).size() + 1 + 20; // prefix and a rowid of 20 digits
    for (int field : decl.keys.at(keyNumber - 1).components) {
        const FieldDecl& f = decl.fields.at(field - 1);
        n += (f.type == FieldType::Text ? 2 * f.bytes() : 6) + 1;
    }
    return n;
}

} // namespace rt::files
