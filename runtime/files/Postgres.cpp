#include "Postgres.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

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

// A server that is away, whatever libpq's words for how the connection went.
Error unreachable() { return Error::driver("the database server cannot be reached", "08006"); }

// The server's own words in libpq's text, which on our connections is verbose:
// "FATAL:  57P01: terminating connection due to administrator command" as that message and
// its SQLSTATE. libpq keeps only such text for an error that came with a broken connection.
std::optional<Error> serverWords(const std::string& text)
{
    static const std::regex line(R"((?:^|\n)(?:ERROR|FATAL|PANIC):  ([0-9A-Z]{5}): ([^\n]*))");
    std::smatch m;
    if (!std::regex_search(text, m, line))
        return std::nullopt;
    return Error::driver(trimmed(m[2].str()), m[1].str());
}

// The first line of libpq's text, without the prefix that names the server and the attempt.
std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    if (const std::size_t failed = line.rfind(" failed: "); failed != std::string::npos)
        line.erase(0, failed + 9);
    if (line.rfind("FATAL:  ", 0) == 0)
        line.erase(0, 8);
    return trimmed(line);
}

// How long a commit whose answer was lost is asked after: a restarted server is back in a
// second or two. The thread waits, so the user hears the truth and not a guess.
constexpr std::chrono::seconds LostCommitPatience{10};
constexpr std::chrono::milliseconds LostCommitPause{200};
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
        dropConnection(unreachable());
    conn_.reset(withoutBaton([&] { return connectTo(url_); }));
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        // A server that answered and refused says why; one that did not answer is away.
        const bool refused = conn_ && std::string(PQerrorMessage(conn_.get())).find("FATAL:  ") != std::string::npos;
        const Error failure = refused ? Error::driver(connectionProblem(conn_.get()), "08004") : unreachable();
        conn_.reset();
        return failure;
    }
    PQsetErrorVerbosity(conn_.get(), PQERRORS_VERBOSE); // the SQLSTATE stays in the text (serverWords)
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

// Error 90 with the server's primary message and SQLSTATE for a failed result, never libpq's
// whole text; a connection that broke on the way is dropped (the server rolls back what it had).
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
    const std::string text = PQerrorMessage(conn_.get());
    Error failure = unreachable();
    if (state && message)
        failure = Error::driver(trimmed(message), state);
    else if (std::optional<Error> words = serverWords(text))
        failure = *words;
    else if (!broken)
        failure = Error::driver(firstLine(text), "XX000");
    if (state && firstFailure_.empty() && transaction() == TransactionState::Active)
        firstFailure_ = state;
    if (broken)
        dropConnection(failure);
    return failure;
}

template <typename Step>
Outcome<PgResult> PgConnection::repeatable(Step&& step)
{
    for (int attempt = 0;; ++attempt) {
        if (Outcome<void> connected = ready(); !connected)
            return std::move(connected).error();
        // Outside a transaction block nothing of the thread's is lost with the connection, and
        // a statement sent on a connection the server had already closed was never run.
        const bool idle = PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
        Outcome<PgResult> result = step();
        if (result || conn_ || !idle || attempt > 0)
            return result;
    }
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
    const std::vector<const char*> v = values(params);
    return repeatable([&]() -> Outcome<PgResult> {
        if (!prepared_.count(name)) {
            Outcome<PgResult> p = check(withoutBaton([&] {
                                            return PQprepare(conn_.get(), name.c_str(), sql.c_str(), int(params.size()),
                                                             nullptr);
                                        }),
                                        false);
            if (!p)
                return p;
            prepared_.insert(name);
        }
        return check(withoutBaton([&] {
                         return PQexecPrepared(conn_.get(), name.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
                     }),
                     true);
    });
}

Outcome<PgResult> PgConnection::once(const std::string& sql, const PgParams& params)
{
    const std::vector<const char*> v = values(params);
    return repeatable([&] {
        return check(withoutBaton([&] {
                         return PQexecParams(conn_.get(), sql.c_str(), int(v.size()), nullptr, v.data(), nullptr,
                                             nullptr, 0);
                     }),
                     true);
    });
}

Outcome<void> PgConnection::exec(const std::string& sql)
{
    return done(repeatable([&] { return check(withoutBaton([&] { return PQexec(conn_.get(), sql.c_str()); }), true); }));
}

Outcome<PgResult> PgConnection::write(const std::string& name, const std::string& sql, const PgParams& params)
{
    if (transaction() != TransactionState::None)
        return run(name, sql, params);
    if (Outcome<void> begun = openBlock(DefaultLockMilliseconds); !begun)
        return std::move(begun).error();
    Outcome<PgResult> written = run(name, sql, params);
    Outcome<void> committed = written ? commitWork() : Outcome<void>(written.error());
    (void)rollbackWork(); // a block left open by a failure is closed; after a commit it is none
    xid_.clear();
    if (!committed)
        return std::move(committed).error();
    return written;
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
    return started(openBlock(waitSeconds * 1000), std::move(writes));
}

bool PgConnection::conflicted(const Error& error) const
{
    auto conflict = [](const std::string& state) { return state == "40P01" || state == "40001"; };
    return error.code == Error::FileSystemError &&
           (conflict(error.driverCode) || (error.driverCode == "25P02" && conflict(firstFailure_)));
}

// One round trip: the block, its lock wait (a number of ours, not outside input) and its
// number, by which a commit whose answer is lost is asked after.
Outcome<void> PgConnection::openBlock(int lockMilliseconds)
{
    Outcome<PgResult> begun = repeatable([&] {
        const std::string sql = "BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = '" +
                                lockTimeout(lockMilliseconds) + "'; SELECT pg_current_xact_id()";
        return check(withoutBaton([&] { return PQexec(conn_.get(), sql.c_str()); }), true);
    });
    if (!begun)
        return std::move(begun).error();
    xid_ = PQgetvalue(begun->get(), 0, 0);
    return {};
}

// The server answers the COMMIT of a transaction that an error aborted with ROLLBACK and no
// error: that is no commit. A COMMIT whose answer was lost with the connection is asked after.
Outcome<void> PgConnection::commitWork()
{
    Outcome<PgResult> r = once("COMMIT", {});
    if (!r)
        return conn_ || xid_.empty() ? r.error() : outcomeOfLostCommit();
    if (std::string(PQcmdStatus(r->get())) == "COMMIT")
        return {};
    return Error::driver("the transaction was rolled back after an error", firstFailure_.empty() ? "25P02" : firstFailure_);
}

Outcome<void> PgConnection::outcomeOfLostCommit()
{
    const auto deadline = std::chrono::steady_clock::now() + LostCommitPatience;
    for (;;) {
        Outcome<PgResult> asked = once("SELECT pg_xact_status($1::xid8)", {xid_});
        if (asked) {
            const std::string status = PQgetvalue(asked->get(), 0, 0);
            if (status == "committed")
                return {};
            if (status != "in progress")
                return Error::driver("the connection to the database server was lost before the change was saved",
                                     "08006");
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Error::driver("the database server cannot be reached; the change may have been saved", "08006");
        withoutBaton([] { std::this_thread::sleep_for(LostCommitPause); });
    }
}

Outcome<void> PgConnection::rollbackWork()
{
    if (!conn_ || PQtransactionStatus(conn_.get()) == PQTRANS_IDLE)
        return {};
    return exec("ROLLBACK");
}

std::string connectionProblem(PGconn* conn)
{
    return conn ? firstLine(PQerrorMessage(conn)) : "out of memory";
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
