#pragma once
// SQLite's own check of a data file, as the next start of the program would find it.

#include <sqlite3.h>

#include <string>

// "ok" when SQLite finds nothing wrong with the file, else what it found. Opening it
// read-write first rolls back a transaction that a failure or a crash left half written.
inline std::string sqliteIntegrity(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}
