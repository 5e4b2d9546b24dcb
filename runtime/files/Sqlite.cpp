/*
 * Runs SQLite connections and prepared statements through owning handles and turns failures into
 * the runtime's driver error. A connection is opened first; the busy timeout and the durability
 * are set by separate calls afterwards, because both act on the open handle. A statement is then
 * prepared, bound, stepped, read and reset for its next run. Two process-wide settings feed this:
 * the VFS name, read at each open, and the durability, read at each makeDurable call.
 */
#include "Sqlite.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>
#include <utility>

#include "core/Errors.h"
#include "core/LogicalThreads.h"

namespace rt::files {

// Reads the connection's latest failure, so it must run before another SQLite call on that
// connection replaces it.
Error sqliteError(sqlite3* db) { return sqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db)); }

Error sqliteError(int code, const char* message)
{
    return Error::driver(message ? message : sqlite3_errstr(code), std::to_string(code));
}

// ---- Statement

Outcome<Statement> Statement::prepare(sqlite3* db, std::string_view sql)
{
    Statement s;
    // The persistent flag tells SQLite that the statement will be kept and reused. On failure `s`
    // still holds null, so its destructor has nothing to finalize.
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s.stmt_,
                           nullptr) != SQLITE_OK)
        return sqliteError(db);
    return s;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this test a self-move would finalize the statement and then keep the dead pointer.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
    // before the statement is stepped.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int index) { sqlite3_bind_null(stmt_, index); }

void Statement::bindReal(int index, double value) { sqlite3_bind_double(stmt_, index, value); }

void Statement::bindBlob(int index, std::string_view bytes)
{
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

int Statement::step() { return sqlite3_step(stmt_); }

void Statement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not
        // bound again then reads as NULL.
        sqlite3_clear_bindings(stmt_);
    }
}

std::int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::columnText(int column) const
{
    // The text is fetched before its length, since fetching may convert the value and change its
    // byte count. The view points into SQLite's memory and ends with the next step or reset. NULL
    // and empty text both give an empty view; columnType tells them apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return text ? std::string_view(text, static_cast<std::size_t>(n)) : std::string_view();
}

double Statement::columnReal(int column) const { return sqlite3_column_double(stmt_, column); }

std::string_view Statement::columnBlob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(n)) : std::string_view();
}

int Statement::columnType(int column) const { return sqlite3_column_type(stmt_, column); }

// ---- Connection

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

namespace {
std::string& vfsName()
{
    static std::string name;
    return name;
}
} // namespace

void useVfs(std::string name) { vfsName() = std::move(name); }

namespace {
std::atomic<Durability> gDurability{Durability::Extra};
}

void useDurability(Durability durability) { gDurability = durability; }

Outcome<void> makeDurable(Connection& db, const std::string& schema)
{
    // SQLite keeps this setting per connection, not in the file, so each new connection needs it.
    return db.exec("PRAGMA " + quoted(schema) + ".synchronous = " +
                   (gDurability.load() == Durability::Extra ? "EXTRA" : "FULL"));
}

Outcome<void> Connection::open(const std::string& path, OpenMode mode)
{
    close();
    int flags = SQLITE_OPEN_NOMUTEX; // a connection belongs to one thread
    switch (mode) {
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, vfsName().empty() ? nullptr : vfsName().c_str());
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message and must be
        // closed; the error is therefore built first. Without a handle only the result code is
        // left.
        const Error failure = db_ ? sqliteError(db_) : sqliteError(rc, nullptr);
        close();
        return failure;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return {};
}

Connection::Undefended::Undefended(Connection& db) : db_(db)
{
    sqlite3_db_config(db_.handle(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
}

Connection::Undefended::~Undefended() { sqlite3_db_config(db_.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr); }

void Connection::close()
{
    if (db_) {
        // With statements still unfinalized, sqlite3_close_v2 puts off the real close until the
        // last one is finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

Outcome<void> Connection::exec(std::string_view sql)
{
    // sqlite3_exec needs a terminating null, which a string_view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteError(db_);
    return {};
}

namespace {
// Another station holds the file's lock: wait a little and try again, up to the timeout (in
// `timeout`). The wait lets the baton go, so the windows and the other procedures go on
// meanwhile; it only sleeps, so nothing of SQLite runs without the baton.
int waitForLock(void* timeout, int count)
{
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int last = static_cast<int>(std::size(delays)) - 1;
    const int limit = static_cast<int>(reinterpret_cast<std::intptr_t>(timeout));
    // The time slept so far is worked out from `count`, the number of earlier calls for this lock.
    // With a limit of 100, count 7 gives 78 ms waited and a sleep cut from 25 to 22; count 8 gives
    // 103, so 0 is returned and SQLite reports busy.
    int waited = 0;
    for (int i = 0; i < std::min(count, last); ++i)
        waited += delays[i];
    if (count > last)
        waited += (count - last) * delays[last];
    if (waited >= limit)
        return 0;
    const int delay = std::min(delays[std::min(count, last)], limit - waited);
    WithoutBaton released;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return 1;
}
} // namespace

void Connection::setBusyTimeout(int milliseconds)
{
    if (milliseconds <= 0)
        sqlite3_busy_handler(db_, nullptr, nullptr);
    else
        sqlite3_busy_handler(db_, &waitForLock, reinterpret_cast<void*>(static_cast<std::intptr_t>(milliseconds)));
}

bool isCorruption(int code)
{
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX, 779, gives 11,
    // SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string quoted(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes
        // "a""b".
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

} // namespace rt::files
