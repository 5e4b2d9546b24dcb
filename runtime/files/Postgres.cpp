#include "Postgres.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/LogicalThreads.h"
#include "files/Sqlite.h"

namespace rt::files {

namespace {
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The server's 0 would mean "wait for ever": no wait at all is the shortest wait it knows.
std::string lockTimeout(int milliseconds) { return std::to_string(std::max(1, milliseconds)) + "ms"; }
} // namespace

PgConnection& PgConnection::forThread(const std::string& url)
{
    thread_local std::unordered_map<std::string, std::unique_ptr<PgConnection>> connections;
    std::unique_ptr<PgConnection>& c = connections[url];
    if (!c)
        c.reset(new PgConnection(url));
    return *c;
}

Outcome<void> PgConnection::ready()
{
    if (conn_ && PQstatus(conn_.get()) == CONNECTION_OK)
        return {};
    if (conn_)
        dropConnection(Error::driver(trimmed(PQerrorMessage(conn_.get())), "08006"));
    conn_.reset(withoutBaton([&] { return connectTo(url_); }));
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        const Error failure = Error::driver(trimmed(conn_ ? PQerrorMessage(conn_.get()) : "out of memory"), "08001");
        conn_.reset();
        return failure;
    }
    PQsetClientEncoding(conn_.get(), "UTF8");
    PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr); // the server's chatter is no error
    const std::string timeout = lockTimeout(DefaultLockMilliseconds);
    const char* value = timeout.c_str();
    return done(check(withoutBaton([&] {
                          return PQexecParams(conn_.get(), "SELECT set_config('lock_timeout', $1, false)", 1, nullptr,
                                              &value, nullptr, nullptr, 0);
                      }),
                      true));
}

void PgConnection::dropConnection(const Error& why)
{
    conn_.reset();
    prepared_.clear();
    lost(why);
}

// Error 90 with the server's message and SQLSTATE for a failed result; a connection that broke
// on the way is dropped (the server rolls back what it had).
Outcome<PgResult> PgConnection::check(PGresult* raw, bool reading)
{
    PgResult result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    const bool ok = reading ? (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) : status == PGRES_COMMAND_OK;
    if (ok)
        return result;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const bool broken = PQstatus(conn_.get()) != CONNECTION_OK;
    const Error failure = Error::driver(trimmed(message ? message : PQerrorMessage(conn_.get())),
                                        state ? state : (broken ? "08006" : "XX000"));
    if (state && firstFailure_.empty() && transaction() == TransactionState::Active)
        firstFailure_ = state;
    if (broken)
        dropConnection(failure);
    return failure;
}

namespace {
std::vector<const char*> values(const PgParams& params)
{
    std::vector<const char*> v;
    v.reserve(params.size());
    for (const auto& p : params)
        v.push_back(p ? p->c_str() : nullptr);
    return v;
}
} // namespace

Outcome<PgResult> PgConnection::run(const std::string& name, const std::string& sql, const PgParams& params)
{
    if (Outcome<void> connected = ready(); !connected)
        return std::move(connected).error();
    if (!prepared_.count(name)) {
        Outcome<PgResult> p = check(
            withoutBaton([&] { return PQprepare(conn_.get(), name.c_str(), sql.c_str(), int(params.size()), nullptr); }),
            false);
        if (!p)
            return p;
        prepared_.insert(name);
    }
    const std::vector<const char*> v = values(params);
    return check(withoutBaton([&] { return PQexecPrepared(conn_.get(), name.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0); }),
                 true);
}

Outcome<PgResult> PgConnection::once(const std::string& sql, const PgParams& params)
{
    if (Outcome<void> connected = ready(); !connected)
        return std::move(connected).error();
    const std::vector<const char*> v = values(params);
    return check(withoutBaton([&] { return PQexecParams(conn_.get(), sql.c_str(), int(v.size()), nullptr, v.data(), nullptr, nullptr, 0); }),
                 true);
}

Outcome<void> PgConnection::exec(const std::string& sql)
{
    if (Outcome<void> connected = ready(); !connected)
        return connected;
    return done(check(withoutBaton([&] { return PQexec(conn_.get(), sql.c_str()); }), true));
}

Outcome<void> PgConnection::copyIn(const std::string& copy, const std::string& data)
{
    if (Outcome<void> connected = ready(); !connected)
        return connected;
    PgResult start(withoutBaton([&] { return PQexec(conn_.get(), copy.c_str()); }));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
        return done(check(start.release(), false));
    const bool sent = PQputCopyData(conn_.get(), data.data(), int(data.size())) == 1;
    PQputCopyEnd(conn_.get(), sent ? nullptr : "the data could not be sent");
    Outcome<void> copied;
    while (PGresult* r = withoutBaton([&] { return PQgetResult(conn_.get()); })) {
        Outcome<PgResult> checked = check(r, false);
        if (copied && !checked)
            copied = checked.error();
    }
    return copied;
}

Outcome<PgCursor*> PgConnection::cursorFor(std::uint64_t fileId, std::uint64_t generation)
{
    if (generation == 0)
        return Error(Error::FileNotOpen);
    std::unique_ptr<PgCursor>& c = cursors_[fileId];
    if (!c || c->generation != generation) {
        c = std::make_unique<PgCursor>();
        c->generation = generation;
    }
    return c.get();
}

// ---- transactions

Outcome<void> PgConnection::begin(int waitSeconds, std::vector<std::atomic<std::uint64_t>*> writes)
{
    if (transaction() != TransactionState::None)
        return Error(Error::TransactionActive);
    // No table is locked: each write locks only the rows it touches, so stations changing
    // different people never wait for each other. Read committed whatever the database's
    // default: a re-read FOR UPDATE then waits for the row and sees the change made meanwhile
    // (and the compare refuses it) instead of failing as a serialization error.
    return started(exec("BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = '" +
                        lockTimeout(waitSeconds * 1000) + "'"),
                   std::move(writes));
}

bool PgConnection::conflicted(const Error& error) const
{
    auto conflict = [](const std::string& state) { return state == "40P01" || state == "40001"; };
    return error.code == Error::FileSystemError &&
           (conflict(error.driverCode) || (error.driverCode == "25P02" && conflict(firstFailure_)));
}

// The server answers the COMMIT of a transaction that an error aborted with ROLLBACK and no
// error: that is no commit.
Outcome<void> PgConnection::commitWork()
{
    Outcome<PgResult> r = once("COMMIT", {});
    if (!r)
        return r.error();
    if (std::string(PQcmdStatus(r->get())) == "COMMIT")
        return {};
    return Error::driver("the transaction was rolled back after an error", firstFailure_.empty() ? "25P02" : firstFailure_);
}

Outcome<void> PgConnection::rollbackWork()
{
    if (!conn_ || PQtransactionStatus(conn_.get()) == PQTRANS_IDLE)
        return {};
    return exec("ROLLBACK");
}

PGconn* connectTo(const std::string& conninfo)
{
    const char* const keys[] = {"dbname", "fallback_application_name", nullptr};
    const char* const values[] = {conninfo.c_str(), "zavodemo", nullptr};
    return PQconnectdbParams(keys, values, 1); // 1: the dbname is a connection string itself
}

std::string serverName(const std::string& conninfo, std::string& problem)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        problem = trimmed(error ? error : "out of memory");
        PQfreemem(error);
        return {};
    }
    std::string user, host, port, db;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const std::string key = o->keyword;
        const std::string value = o->val ? o->val : "";
        if (key == "user") user = value;
        else if (key == "host" || (key == "hostaddr" && host.empty())) host = value;
        else if (key == "port") port = value;
        else if (key == "dbname") db = value;
    }
    PQconninfoFree(options);
    std::string name = user.empty() ? "" : user + "@";
    name += host.empty() ? "localhost" : host;
    if (!port.empty())
        name += ":" + port;
    return name + "/" + (db.empty() ? (user.empty() ? "" : user) : db);
}

} // namespace rt::files
