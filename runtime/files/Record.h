#pragma once
// Moving fixed-width records in and out of SQL rows, key values, and position texts.

#include <cstdint>
#include <string>
#include <vector>

#include "files/DataFile.h"
#include "files/Sqlite.h"

namespace rt::files {

// One key component's value: a number, or a text field's bytes without trailing blanks.
struct Value {
    bool isText = false;
    std::int64_t number = 0;
    std::string text;
    friend bool operator==(const Value&, const Value&) = default;
};
using Values = std::vector<Value>;

// The stored text of a field: its bytes without trailing blanks (or zero bytes).
std::string storedText(const char* field, std::size_t width);
Value fieldValue(const FieldDecl& field, const char* record);
Values keyValues(const FileDecl& decl, const KeyDecl& key, const char* record);

// Binds every field of `record` to parameters first, first + 1, ...
void bindRecord(Statement& s, const FileDecl& decl, const char* record, int first);
void bindValue(Statement& s, int index, const Value& value);
// Fills `record` from columns first, first + 1, ... (texts cut and padded to their widths).
void readRecord(const Statement& s, const FileDecl& decl, int first, char* record);

// A position: "<key number>:<component>|...|<rowid>", texts in hex so that any byte survives
// and the whole stays printable; trailing blanks (a position kept in a padded field) ignored.
// Decoding refuses what the driver never gives: a text longer than MaxPositionLength, a number
// beyond its 16-bit field, and values that would encode again longer than MaxPositionLength.
inline constexpr std::size_t MaxPositionLength = 255;
std::string encodePosition(int keyNumber, const Values& values, std::int64_t rowid);
bool decodePosition(const std::string& position, const FileDecl& decl, int keyNumber, Values& values,
                    std::int64_t& rowid);
// The longest position a declaration's key can give.
std::size_t longestPosition(const FileDecl& decl, int keyNumber);

} // namespace rt::files
