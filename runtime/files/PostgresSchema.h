#pragma once
// How a file declaration is stored on the server: the table's SQL, its layout descriptor (the
// table's comment) and its key indexes, and the checks that a stored table still matches its
// declaration.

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
    // differs), 46 (a key index missing, different or not valid) or 90 (the server's error).
    Outcome<void> check(PgConnection& c);
    // A fresh, empty table with its indexes, replacing whatever was stored, in a transaction
    // of its own.
    Outcome<void> recreate(PgConnection& c);
    // The table's indexes dropped and the declared ones made, in a transaction of its own.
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
    Outcome<void> checkIndexes(PgConnection& c, const std::string& oid) const;
    Outcome<void> createIndexes(PgConnection& c) const;

    const FileDecl& decl_;
    std::string table_;
    std::string schema_; // where the table was found (the connection's search path)
    std::string selectList_;
};

} // namespace rt::files
