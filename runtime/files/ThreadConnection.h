#pragma once
// The calling logical thread's way into the open data files: one SQLite connection per thread
// with every file it uses attached, so that a transaction over several files is one SQLite
// transaction (atomic across a crash through SQLite's super-journal), and the thread's
// current record, order and read-ahead for each file.
//
// A cursor belongs to one open of a file: when the file is closed and opened again, the
// thread starts afresh in it, but keeps the file attached (its statements prepared, its pages
// cached) as long as the opens reach the same stored file (OpenState::storage). The connection
// is rebuilt (outside a transaction) when the stored file it was opened on is replaced or the
// data directory changes; cursors keep their place across that, only their statements are
// prepared again.
//
// Its transaction follows ThreadTransaction's states; a failed logout leads to FAILED.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/FileDriver.h"
#include "files/Sqlite.h"
#include "files/ThreadTransaction.h"

namespace rt::files {

// The SQLite side of a thread's cursor: the file's attachment in the thread's connection and
// the statements prepared on it.
struct SqliteCursor : Cursor {
    std::shared_ptr<OpenState> state;
    std::uint64_t generation = 0;

    std::uint64_t connectionEpoch = 0;
    std::uint64_t storage = 0; // the stored file the attachment reaches
    std::string schema;
    std::map<int, Statement> statements;
};

// What ThreadConnection needs to know of a file.
struct FileHandle {
    std::uint64_t id;
    const std::shared_ptr<OpenState>& state;
    const std::string& path; // the physical file of the current open
};


// Each thread's own is the SQLite store's (SqliteFile.cpp), reached only by the store and its files.
class ThreadConnection final : public ThreadTransaction {
public:
    // The thread's cursor on `file`, attached and ready; an error when the file is not open or
    // cannot be reached.
    Outcome<SqliteCursor*> cursorFor(const FileHandle& file);
    // The cursor's statement `id`, prepared from `sql()` on first use; error 90 when it cannot be.
    template <typename MakeSql>
    Outcome<Statement*> statement(SqliteCursor& cursor, int id, MakeSql&& sql)
    {
        auto it = cursor.statements.find(id);
        if (it == cursor.statements.end()) {
            Outcome<Statement> s = Statement::prepare(db_.handle(), sql());
            if (!s)
                return std::move(s).error();
            it = cursor.statements.emplace(id, std::move(s).value()).first;
        }
        return &it->second;
    }
    sqlite3* handle() const { return db_.handle(); }
    Connection& connection() { return db_; }

    // ---- transactions
    struct TransactionFile {
        std::string schema;                  // the file's attachment
        std::string path;                    // orders the locks the same way in every station
        std::atomic<std::uint64_t>* writes;  // bumped by a rollback: read-ahead is stale then
    };
    Outcome<void> begin(int waitSeconds, std::vector<TransactionFile> files);

    // One read transaction for the reads until endReads (Store::beginReads). Paused for what
    // cannot happen inside it (attaching or detaching a file, a write, a transaction) and taken
    // up again by the next read.
    void beginReads();
    void endReads();
    void pauseReads();

    static constexpr int DefaultBusyMilliseconds = 2000;
    static constexpr int CacheKiB = 16384; // per file and thread

private:
    bool connectionCurrent() const;
    void disconnect();
    Outcome<void> connect(const FileHandle& file);
    Outcome<void> attach(SqliteCursor& cursor, const FileHandle& file);
    void detach(SqliteCursor& cursor);
    Outcome<void> rollbackJournalKept(const TransactionFile& f);
    bool attachedAsNow(const FileHandle& file) const;
    Outcome<void> commitWork() override;
    Outcome<void> rollbackWork() override;
    void ended() override;

    Connection db_; // declared first: the cursors' statements are finalized before it closes
    std::uint64_t epoch_ = 0;
    std::uint64_t directoryGeneration_ = 0;
    std::uint64_t mainId_ = 0;
    std::shared_ptr<OpenState> mainState_;
    std::uint64_t mainStorage_ = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<SqliteCursor>> cursors_;
    bool readsWanted_ = false; // between beginReads and endReads
    bool reading_ = false;     // their read transaction is open
    void resumeReads();

};

} // namespace rt::files
