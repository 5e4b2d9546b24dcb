#pragma once
// The calling logical thread's way into the open data files: one SQLite connection per thread
// with every file it uses attached, so that a transaction over several files is one SQLite
// transaction (atomic across a crash through SQLite's super-journal), and the thread's
// current record, order and read-ahead for each file.
//
// A cursor belongs to one open of a file: when the file is closed and opened again, the
// thread starts afresh. The connection is rebuilt (outside a transaction) when the file it was
// opened on is closed or the data directory changes; cursors keep their place across that,
// only their statements are prepared again.
//
// Transaction states of a thread:
//
//     NONE --logout ok--> ACTIVE --commit / rollback--> NONE
//       |                                   
//       +--logout fails--> FAILED --commit / rollback--> NONE
//
// In FAILED every write of the thread fails with the error that stopped the logout, so steps
// that follow a failed start can never write outside the transaction they belong to.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/DataFile.h"
#include "files/Record.h"
#include "files/Sqlite.h"

namespace rt::files {

// Whether a file is open in this process, and which open it is (0: closed).
struct OpenState {
    std::atomic<std::uint64_t> generation{0};
};

enum class Order { File, Key };
enum class Direction { Forward, Backward };
// Where the next read starts: at the first (or, backward, the last) entry; past either end;
// or next to an entry (on it, when inclusive).
enum class Anchor { Start, BeforeFirst, AfterLast, At };

struct Row {
    std::int64_t rowid = 0;
    std::string record;
};

struct Cursor {
    std::shared_ptr<OpenState> state;
    std::uint64_t generation = 0;

    // The attachment in the thread's connection.
    std::uint64_t connectionEpoch = 0;
    std::string schema;
    std::map<int, Statement> statements;

    Order order = Order::File;
    int key = 0; // the key number in key order
    Anchor anchor = Anchor::Start;
    Values values;
    std::int64_t rowid = 0;
    bool inclusive = false;

    bool hasCurrent = false;
    std::int64_t currentRowid = 0;
    std::string currentRecord;
    bool justRead = false;

    bool quickScan = false;
    int quickScanFetches = 0; // read-aheads since the quick scan began: later ones take more rows
    std::deque<Row> ahead;
    Direction aheadDirection = Direction::Forward;
    std::uint64_t aheadStamp = 0;
};

// What ThreadConnection needs to know of a file.
struct FileHandle {
    std::uint64_t id;
    const std::shared_ptr<OpenState>& state;
    const std::string& path; // the physical file of the current open
};

enum class TransactionState { None, Active, Failed };

class ThreadConnection {
public:
    static ThreadConnection& get();

    // The thread's cursor on `file`, attached and ready; null with the error left when the file
    // is not open or cannot be reached.
    Cursor* cursorFor(const FileHandle& file);
    // The cursor's statement `id`, prepared from `sql()` on first use; null with error 90.
    template <typename MakeSql>
    Statement* statement(Cursor& cursor, int id, MakeSql&& sql)
    {
        auto it = cursor.statements.find(id);
        if (it == cursor.statements.end()) {
            Statement s(db_.handle(), sql());
            if (!s.ok())
                return nullptr;
            it = cursor.statements.emplace(id, std::move(s)).first;
        }
        return &it->second;
    }
    sqlite3* handle() const { return db_.handle(); }
    Connection& connection() { return db_; }

    // ---- transactions
    TransactionState transaction() const { return transaction_; }
    // In FAILED: leaves the error that stopped the logout and returns true.
    bool refuseWrite() const;
    struct TransactionFile {
        std::string schema;                  // the file's attachment
        std::string path;                    // orders the locks the same way in every station
        std::atomic<std::uint64_t>* writes;  // bumped by a rollback: read-ahead is stale then
    };
    void begin(int waitSeconds, std::vector<TransactionFile> files);
    // A transaction that could not start (a file not reachable): FAILED with the current error.
    void refuseBegin();
    void commit();
    void rollback();

    static constexpr int DefaultBusyMilliseconds = 2000;
    static constexpr int CacheKiB = 16384; // per file and thread

private:
    bool connectionCurrent() const;
    void disconnect();
    bool connect(const FileHandle& file);
    bool attach(Cursor& cursor, const FileHandle& file);
    void detach(Cursor& cursor);
    void endTransaction();

    Connection db_; // declared first: the cursors' statements are finalized before it closes
    std::uint64_t epoch_ = 0;
    std::uint64_t directoryGeneration_ = 0;
    std::uint64_t mainId_ = 0;
    std::shared_ptr<OpenState> mainState_;
    std::uint64_t mainGeneration_ = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<Cursor>> cursors_;

    TransactionState transaction_ = TransactionState::None;
    int failedCode_ = 0;
    std::string failedText_, failedDriverCode_;
    std::vector<std::atomic<std::uint64_t>*> transactionWrites_;

    void enterFailed();
};

// Bumped whenever the data directory changes: every connection is rebuilt on its next use.
std::uint64_t directoryGeneration();
void bumpDirectoryGeneration();

} // namespace rt::files
