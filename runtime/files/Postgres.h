#pragma once
// Thin wrappers over libpq for the PostgreSQL store: a result, and the calling logical thread's
// connection to the server with its prepared statements and its transaction.
//
// Its transaction follows ThreadTransaction's states. A connection lost in ACTIVE goes to
// FAILED: the server has rolled the transaction back, and every later write of the thread fails
// instead of running outside the transaction on a new connection; the commit reports the loss.
//
// A connection lost while no work was open on it (the server restarted while the program was
// idle) costs the user nothing: the next statement finds it broken, a new connection is made,
// the statements are prepared again and the statement is sent once more. A commit whose answer
// is lost with the connection is asked after on a new one, by the transaction's number: the
// caller hears what is true (saved, or not saved), never a failure for a change that was made.

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/FileDriver.h"
#include "files/ThreadTransaction.h"

namespace rt::files {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

// Text parameters of a statement; nullopt is SQL NULL.
using PgParams = std::vector<std::optional<std::string>>;

// The PostgreSQL side of a thread's cursor.
struct PgCursor : Cursor {
    std::uint64_t generation = 0;
};

class PgConnection final : public ThreadTransaction {
public:
    // The calling thread's connection to the server at `url` (made on first use).
    static PgConnection& forThread(const std::string& url);

    // Connected, or error 90 with libpq's words (naming the server, never the password).
    Outcome<void> ready();
    // Runs the statement `name` (prepared from `sql` on first use on this connection) with
    // text parameters; the server's error (90) when it fails.
    Outcome<PgResult> run(const std::string& name, const std::string& sql, const PgParams& params = {});
    // Runs SQL without parameters (transaction control, DDL made from the declaration only).
    Outcome<void> exec(const std::string& sql);
    // Runs a statement once, unprepared, with text parameters.
    Outcome<PgResult> once(const std::string& sql, const PgParams& params);
    // Runs a statement `name` that writes: inside the thread's transaction, or alone in one of
    // its own (so that a lost answer can be asked after, as a commit's is).
    Outcome<PgResult> write(const std::string& name, const std::string& sql, const PgParams& params);
    // Runs `copy` (a COPY ... FROM STDIN) with `data` as its input.
    Outcome<void> copyIn(const std::string& copy, const std::string& data);

    // Cursors of the thread, one per file and open; error 37 when the file is not open.
    Outcome<PgCursor*> cursorFor(std::uint64_t fileId, std::uint64_t generation);

    // ---- transactions
    // Locks nothing yet: each statement locks the rows it writes or re-reads for writing, and
    // waits up to `waitSeconds` for a row another station holds. `writes` are the files'
    // write counters.
    Outcome<void> begin(int waitSeconds, std::vector<std::atomic<std::uint64_t>*> writes);
    // Is `error` the server breaking a conflict with another transaction (a deadlock, a
    // serialization failure)? Every statement after a transaction's first failure fails as
    // "aborted"; the first one's reason is what counts.
    bool conflicted(const Error& error) const;

    static constexpr int DefaultLockMilliseconds = 2000;

private:
    explicit PgConnection(std::string url) : url_(std::move(url)) {}
    // Runs `step` on a live connection, and once more on a new one when the connection broke
    // under a step that found no work open on it.
    template <typename Step>
    Outcome<PgResult> repeatable(Step&& step);
    Outcome<PgResult> check(PGresult* result, bool reading);
    void dropConnection(const Error& why);
    // BEGIN with the lock wait for this transaction, keeping the transaction's number.
    Outcome<void> openBlock(int lockMilliseconds);
    Outcome<void> commitWork() override;
    Outcome<void> rollbackWork() override;
    void ended() override
    {
        xid_.clear();
        firstFailure_.clear();
    }
    // Whether the transaction `xid_` was committed, asked on a new connection.
    Outcome<void> outcomeOfLostCommit();

    struct ConnDeleter {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    std::string url_;
    std::unique_ptr<PGconn, ConnDeleter> conn_;
    std::set<std::string> prepared_;
    std::string xid_; // the open transaction's number, while one is open
    std::string firstFailure_; // SQLSTATE of the first statement that failed in the transaction
    std::unordered_map<std::uint64_t, std::unique_ptr<PgCursor>> cursors_;
};

// Connects to `conninfo` (a URL or key=value string); the connection names itself "zavodemo" to
// the server unless the string gives an application name of its own.
PGconn* connectTo(const std::string& conninfo);

// Why a connection could not be made, in one line: the server's own reason for a refused login
// or database ("password authentication failed for user ..."), else what stopped the attempt
// ("Connection refused"). Never the password.
std::string connectionProblem(PGconn* conn);

// `conninfo` (a URL or key=value string) as a short name of the server for messages:
// "user@host:port/db", never the password. Empty when it cannot be parsed; `problem` then says why.
std::string serverName(const std::string& conninfo, std::string& problem);

} // namespace rt::files
