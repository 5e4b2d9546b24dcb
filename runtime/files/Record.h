#pragma once
// Moving fixed-width records in and out of SQL rows, key values, and position texts.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/DataFile.h"
#include "files/Sqlite.h"

namespace rt::files {

// A field's value: a number, or a text field's bytes without trailing blanks. Another program
// may have stored what no field holds (no value, a real number, bytes); such a value is kept as
// it was stored, so that reads continue from it and a write that leaves the field alone
// stores it again unchanged. No value also stands for "below every value" in an anchor.
struct Value {
    enum class Kind : unsigned char { Integer, Text, Null, Real, Blob };
    Kind kind = Kind::Integer;
    std::int64_t number = 0;
    double real = 0;
    std::string text; // a text's or a blob's bytes

    bool isText() const { return kind == Kind::Text; }
    static Value ofText(std::string text)
    {
        Value v;
        v.kind = Kind::Text;
        v.text = std::move(text);
        return v;
    }
    static Value ofNumber(std::int64_t n)
    {
        Value v;
        v.number = n;
        return v;
    }
    static Value none()
    {
        Value v;
        v.kind = Kind::Null;
        return v;
    }
    friend bool operator==(const Value& a, const Value& b)
    {
        return a.kind == b.kind && a.number == b.number && a.text == b.text &&
               std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
    }
};
using Values = std::vector<Value>;
// A short description of a value as stored, for messages.
std::string describe(const Value& value);

// The stored text of a field: its bytes without trailing blanks (or zero bytes).
std::string storedText(const char* field, std::size_t width);
Value fieldValue(const FieldDecl& field, const char* record);
Values keyValues(const FileDecl& decl, const KeyDecl& key, const char* record);
// The key's values as stored: from `stored` (every field as stored) when it is not empty.
Values keyValues(const FileDecl& decl, const KeyDecl& key, const char* record, const Values& stored);
// Every field's value of `record`.
Values recordValues(const FileDecl& decl, const char* record);

// Puts a stored value into its field of `record`, the same way forwards and backwards: no value
// is a blank text or 0; a text is cut to its width after its last whole character, each byte
// that is not UTF-8 (or a zero byte) read as U+FFFD; bytes read as a text; a number as its
// digits. A number field holds a whole number of 16 bits only: false, with what it found in
// `problem`, for anything else (a family number that another program made 70000 must link its
// relation to nobody, not to family 4464).
bool holdValue(const FieldDecl& field, const Value& stored, char* record, std::string& problem);
// Puts a stored text (a number) into its field when the field then holds it as it is: whole
// UTF-8 characters that fit, ending in no blank (a number of 16 bits). False, the field left
// alone, for anything else, which holdValue then reads.
bool holdTextAsStored(const FieldDecl& field, std::string_view text, char* record);
bool holdNumberAsStored(const FieldDecl& field, std::int64_t number, char* record);
// `stored` when some field of `record` (filled from it) does not hold its stored value as it
// is, else empty: a read row keeps the stored values only when they differ.
Values differingValues(const FileDecl& decl, const char* record, Values stored);

// What writing `record` over the current record stores: the record's values, except that a
// field that still holds what was read keeps the value stored (`readStored`, when not empty):
// a name longer than its field is never cut by a change of the address.
Values writtenValues(const FileDecl& decl, const char* record, const std::string& readRecord, const Values& readStored);

// Binds `values` to parameters first, first + 1, ...
void bindValues(Statement& s, const Values& values, int first);
void bindValue(Statement& s, int index, const Value& value);
// The value of a column as SQLite stores it.
Value columnValue(const Statement& s, int column);
// Fills `record` from columns first, first + 1, ...; `stored` gets the stored values when they
// differ from what the record holds (differingValues). False with `problem` when a number
// field cannot hold its value.
bool readRecord(const Statement& s, const FileDecl& decl, int first, char* record, Values& stored,
                std::string& problem);

// A position: "<key number>:<component>|...|<rowid>", texts in hex so that any byte survives
// and the whole stays printable; trailing blanks (a position kept in a padded field) ignored.
// Decoding refuses what the driver never gives: a text longer than MaxPositionLength, a number
// beyond its 16-bit field, and values that would encode again longer than MaxPositionLength.
inline constexpr std::size_t MaxPositionLength = 255;
// A position of a record whose stored key differs from what the record holds (a name longer
// than its field) carries a "~" before the rowid: resetting to it looks the record up by rowid
// to continue from its stored key.
std::string encodePosition(int keyNumber, const Values& values, std::int64_t rowid, bool storedDiffers = false);
bool decodePosition(const std::string& position, const FileDecl& decl, int keyNumber, Values& values,
                    std::int64_t& rowid, bool* storedDiffers = nullptr);
// The longest position a declaration's key can give.
std::size_t longestPosition(const FileDecl& decl, int keyNumber);

} // namespace rt::files
