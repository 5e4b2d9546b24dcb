#pragma once
// How a file declaration is stored on the server: the table's SQL, its layout descriptor (a row
// of the program's table "zavodemo_layouts", where an administrator's comment on the table
// cannot clobber it) and its key indexes, and the checks that a stored table still matches its
// declaration. The program never drops a table: a table it cannot use is refused and left as
// it is, and an administrator's own indexes and comments are kept.

#include <optional>
#include <string>
#include <vector>

#include "files/DataFile.h"
#include "files/Outcome.h"

namespace rt::files {

class PgConnection;

// `text` with ASCII letters in lower case (the server's names, and key values as keys compare them).
std::string lowerAscii(std::string text);

// The stored form of a declaration: a table named as the file in lower case, its fields
// columns in lower case plus a bigint identity "id" that gives the file order, and key n an
// index "<table>_key<n>" on the fields (text folded to ASCII lower case, compared bytewise)
// and "id" as the tie-break.
class PgSchema {
public:
    explicit PgSchema(const FileDecl& decl);

    const std::string& table() const { return table_; }
    // "id, f1, f2, ..." for a row's identity and its record's columns.
    const std::string& selectList() const { return selectList_; }
    std::string column(int field) const;
    // Key `key`'s components as its index holds them, the identity last (key 0: the identity alone).
    std::vector<std::string> keyTerms(int key) const;

    // The stored table against the declaration: it matches, or 2 (no table), 47 (layout
    // differs), 46 (a key index missing, different or not valid) or 90 (the server's error:
    // among them a relation that is no plain table, and rights the role lacks: reading, and
    // writing unless `readOnly`).
    Outcome<void> check(PgConnection& c, bool readOnly);
    // The table with its indexes when there is none, in a transaction of its own that holds
    // the program's lock on the schema's tables, so that stations starting together make it
    // once. A table already there is left as it is.
    Outcome<void> create(PgConnection& c);
    // The program's own indexes dropped and made afresh, in a transaction of its own; other
    // indexes of the table are left alone.
    Outcome<void> rebuildIndexes(PgConnection& c);

private:
    std::string keyTerm(int field) const;
    std::string indexName(int key) const { return table_ + "_key" + std::to_string(key); }
    std::string createIndexSql(int key) const;
    std::string expectedIndexDef(int key) const;
    std::string layoutDescriptor() const;
    std::string createTableSql() const;

    // The table's oid when it is of the declared layout.
    Outcome<std::string> checkTable(PgConnection& c);
    // The layout the program recorded for the table; nullopt when it recorded none.
    Outcome<std::optional<std::string>> recordedLayout(PgConnection& c);
    Outcome<void> recordLayout(PgConnection& c);
    Outcome<void> checkIndexes(PgConnection& c, const std::string& oid) const;
    Outcome<void> checkRights(PgConnection& c, bool readOnly) const;
    bool ownIndex(const std::string& name) const;
    Outcome<void> createIndexes(PgConnection& c) const;

    const FileDecl& decl_;
    std::string table_;
    std::string schema_; // where the table was found (the connection's search path)
    std::string selectList_;
};

} // namespace rt::files
