#pragma once
// Thin RAII wrappers over the SQLite C API for the file driver: a connection, a prepared
// statement with bound parameters, and SQLite failures as the runtime's error 90.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/Outcome.h"

namespace rt::files {

// Error 90 with SQLite's message and extended code as the driver's text and code.
Error sqliteError(sqlite3* db);
Error sqliteError(int code, const char* message);
// Does an SQLite result code say the file is damaged?
bool isCorruption(int code);

class Statement {
public:
    Statement() = default;
    // The statement prepared, or error 90.
    static Outcome<Statement> prepare(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    void bindNull(int index);
    void bindReal(int index, double value);
    void bindBlob(int index, std::string_view bytes);
    // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Ends the statement's read of the file (releasing its lock) and clears the bindings.
    void reset();

    std::int64_t columnInt(int column) const;
    std::string_view columnText(int column) const;
    double columnReal(int column) const;
    std::string_view columnBlob(int column) const;
    int columnType(int column) const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement on every way out of a scope, so no read lock outlives the operation.
class ResetGuard {
public:
    explicit ResetGuard(Statement& s) : s_(s) {}
    ~ResetGuard() { s_.reset(); }
    ResetGuard(const ResetGuard&) = delete;
    ResetGuard& operator=(const ResetGuard&) = delete;

private:
    Statement& s_;
};

enum class OpenMode { ReadWrite, ReadWriteCreate, ReadOnly };

// The SQLite VFS every connection opens with; empty (the default) is SQLite's own. Only tests
// choose another (one that fails chosen file operations), while no connection is open.
void useVfs(std::string name);

class Connection {
public:
    // Every connection runs only SQL the program wrote: a function or virtual table that a
    // file's schema names runs only if SQLite deems it harmless (trusted_schema off), and SQL
    // that could corrupt a file on purpose is refused (defensive). The key repair alone needs
    // the schema writable, for as long as this lives.
    class Undefended {
    public:
        explicit Undefended(Connection& db);
        ~Undefended();
        Undefended(const Undefended&) = delete;
        Undefended& operator=(const Undefended&) = delete;

    private:
        Connection& db_;
    };

    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens `path`; error 90 when it cannot.
    Outcome<void> open(const std::string& path, OpenMode mode);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs SQL without parameters (DDL, pragmas, BEGIN/COMMIT); error 90 when it fails.
    Outcome<void> exec(std::string_view sql);
    void setBusyTimeout(int milliseconds);

private:
    sqlite3* db_ = nullptr;
};

// How a commit reaches the disk. Extra (the program's): the journal's removal is synced to its
// folder too, so a change reported as saved survives a power loss right after it. Full (SQLite's
// default) leaves that removal to the file system: a power loss in the seconds after a commit
// may bring the journal back and roll the change back. Only benchmarks choose Full.
enum class Durability { Full, Extra };
void useDurability(Durability durability);
// Sets the chosen durability on the connection's database `schema`.
Outcome<void> makeDurable(Connection& db, const std::string& schema);

// `name` as a quoted SQL identifier.
std::string quoted(std::string_view name);

} // namespace rt::files
