#pragma once
// How a file declaration is stored: the SQL of its table, layout descriptor and indexes, and
// the checks that a stored file still matches its declaration.

#include <string>
#include <vector>

#include "files/DataFile.h"
#include "files/Sqlite.h"

namespace rt::files {

inline constexpr char RecordsTable[] = "records";
inline constexpr char LayoutTable[] = "layout";

// The stored form of a declaration. Each text field is a NOCASE text column holding the field's
// bytes without trailing blanks, each number an INTEGER column; key n is index "key<n>".
class Schema {
public:
    explicit Schema(const FileDecl& decl);

    const FileDecl& declaration() const { return decl_; }
    const std::string& layoutDescriptor() const { return descriptor_; }
    // The descriptor of a file that holds a text of more bytes than its field has characters.
    // The release before text widths counted characters held a byte a character and would cut
    // such a text to its width on its next save, with no word: it checks the descriptor at
    // open, so a file marked so is refused there with its layout error (47). A file is marked
    // only when such a text is written to it; this release opens both.
    const std::string& characterWideDescriptor() const { return wideDescriptor_; }
    // Does `record` hold a text that only a release counting characters can read whole?
    bool needsCharacterWidths(const char* record) const;
    std::string createTableSql() const;
    std::string createLayoutSql() const;
    std::string indexName(int keyNumber) const;
    std::string createIndexSql(int keyNumber) const;
    // "f1, f2, ..." for the record's columns.
    const std::string& columnList() const { return columns_; }
    std::string column(int fieldNumber) const;

    // The stored file against the declaration: it matches, or 47 (layout differs), 46 (a key
    // missing, different or damaged at either end) or 90 (SQLite could not read it). Reads the
    // schema and a few pages of each key, whatever the file's size.
    Outcome<void> check(Connection& db) const;

    // Writes a fresh, empty file's tables and indexes, replacing whatever it held.
    Outcome<void> recreate(Connection& db) const;
    // Drops every index of the records table and creates the declared ones.
    Outcome<void> rebuildIndexes(Connection& db) const;

private:
    Outcome<void> checkLayout(Connection& db) const;
    Outcome<void> foreignObjects(Connection& db) const;
    Outcome<void> checkIndexes(Connection& db) const;
    Outcome<void> probeKeys(Connection& db) const;
    Outcome<void> probeNumbers(Connection& db) const;
    Outcome<void> createIndexes(Connection& db) const;
    Outcome<void> dropIndexes(Connection& db) const;
    Outcome<void> forgetIndexes(Connection& db) const;
    std::vector<std::string> storedObjects(Connection& db, const char* type) const;

    const FileDecl& decl_;
    std::string descriptor_;
    std::string wideDescriptor_;
    std::string columns_;
};

} // namespace rt::files
