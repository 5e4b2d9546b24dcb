#pragma once
// The raw equivalent that the benchmarks measure the program against: one of the program's data
// files through a plain SQLite connection with the driver's cache size, and prepared statements
// kept for the whole run.

#include <sqlite3.h>

#include <map>
#include <string>

namespace bench {

class RawSqlite {
public:
    enum class Access { ReadOnly, ReadWrite };

    RawSqlite(const std::string& path, Access access)
    {
        sqlite3_open_v2(path.c_str(), &db_, access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr);
        exec("PRAGMA cache_size = -16384");
    }
    ~RawSqlite()
    {
        for (auto& [sql, s] : statements_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // The statement for `sql`, prepared once.
    sqlite3_stmt* statement(const std::string& sql)
    {
        sqlite3_stmt*& s = statements_[sql];
        if (!s)
            sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

} // namespace bench
