#include "ThreadConnection.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/Runtime.h"

namespace rt::files {

bool ThreadConnection::connectionCurrent() const
{
    return db_.isOpen() && directoryGeneration_ == runtime().part<StoreState>().directoryGeneration() &&
           mainState_->storage.load() == mainStorage_;
}

void ThreadConnection::disconnect()
{
    for (auto it = cursors_.begin(); it != cursors_.end();) {
        it->second->statements.clear();
        // A cursor on a file closed since is of no more use; its next open starts afresh.
        if (it->second->state->generation.load() != it->second->generation)
            it = cursors_.erase(it);
        else
            ++it;
    }
    db_.close();
    mainState_.reset();
    reading_ = false;
    ++epoch_;
}

Outcome<void> ThreadConnection::connect(const FileHandle& file)
{
    if (Outcome<void> opened = db_.open(file.path, OpenMode::ReadWrite); !opened)
        return opened;
    db_.setBusyTimeout(DefaultBusyMilliseconds);
    directoryGeneration_ = runtime().part<StoreState>().directoryGeneration();
    mainId_ = file.id;
    mainState_ = file.state;
    mainStorage_ = file.state->storage.load();
    ++epoch_;
    return {};
}

Outcome<void> ThreadConnection::attach(SqliteCursor& cursor, const FileHandle& file)
{
    cursor.statements.clear();
    cursor.storage = file.state->storage.load();
    if (file.id == mainId_ && cursor.storage == mainStorage_) {
        cursor.schema = "main";
    } else {
        cursor.schema = "f" + std::to_string(file.id);
        auto s = Statement::prepare(db_.handle(), "ATTACH DATABASE ?1 AS ?2");
        if (!s)
            return s.error();
        s->bind(1, std::string_view(file.path));
        s->bind(2, std::string_view(cursor.schema));
        if (s->step() != SQLITE_DONE) {
            cursor.schema.clear();
            return sqliteError(db_.handle());
        }
    }
    // A page cache large enough for the upper levels of every index keeps seeks in memory; a
    // file read without it is only slower.
    (void)db_.exec("PRAGMA " + quoted(cursor.schema) + ".cache_size = -" + std::to_string(CacheKiB));
    if (Outcome<void> durable = makeDurable(db_, cursor.schema); !durable)
        return durable;
    cursor.connectionEpoch = epoch_;
    return {};
}

void ThreadConnection::detach(SqliteCursor& cursor)
{
    cursor.statements.clear();
    if (cursor.connectionEpoch == epoch_ && !cursor.schema.empty() && cursor.schema != "main") {
        if (auto s = Statement::prepare(db_.handle(), "DETACH DATABASE ?1")) {
            s->bind(1, std::string_view(cursor.schema));
            s->step();
        }
    }
    cursor.schema.clear();
}

Outcome<SqliteCursor*> ThreadConnection::cursorFor(const FileHandle& file)
{
    const std::uint64_t generation = file.state->generation.load();
    if (generation == 0)
        return Error(Error::FileNotOpen);
    // Attaching and detaching cannot run inside a transaction: reads together pause, and go on
    // once the file is reached.
    if (reading_ && (!connectionCurrent() || !attachedAsNow(file)))
        pauseReads();
    struct GoOnReading {
        ThreadConnection& self;
        ~GoOnReading() { self.resumeReads(); }
    } goOn{*this};
    if (!connectionCurrent() && transaction() == TransactionState::None)
        disconnect();

    std::unique_ptr<SqliteCursor>& cursor = cursors_[file.id];
    if (!cursor) {
        cursor = std::make_unique<SqliteCursor>();
        cursor->state = file.state;
        cursor->generation = generation;
    } else if (cursor->generation != generation) {
        // Another open: the thread starts afresh in the file, and keeps its attachment while the
        // open reaches the same stored file.
        const bool sameAttachment = db_.isOpen() && cursor->connectionEpoch == epoch_ &&
                                    cursor->storage == file.state->storage.load();
        if (!sameAttachment) {
            if (db_.isOpen())
                detach(*cursor);
            cursor->connectionEpoch = 0;
        }
        static_cast<Cursor&>(*cursor) = Cursor();
        cursor->generation = generation;
    }
    if (!db_.isOpen())
        if (Outcome<void> connected = connect(file); !connected)
            return std::move(connected).error();
    if (cursor->connectionEpoch != epoch_)
        if (Outcome<void> attached = attach(*cursor, file); !attached)
            return std::move(attached).error();
    return cursor.get();
}

// Is the file reached through the cursor it has, as it is open now?
bool ThreadConnection::attachedAsNow(const FileHandle& file) const
{
    auto it = cursors_.find(file.id);
    return it != cursors_.end() && it->second->connectionEpoch == epoch_ &&
           it->second->storage == file.state->storage.load();
}

void ThreadConnection::beginReads()
{
    readsWanted_ = true;
    resumeReads();
}

void ThreadConnection::endReads()
{
    readsWanted_ = false;
    pauseReads();
}

void ThreadConnection::resumeReads()
{
    if (!readsWanted_ || reading_ || transaction() != TransactionState::None || !db_.isOpen())
        return;
    reading_ = db_.exec("BEGIN").ok(); // without it the reads are each a read of their own
}

void ThreadConnection::pauseReads()
{
    if (!reading_)
        return;
    reading_ = false;
    if (!sqlite3_get_autocommit(db_.handle()))
        (void)db_.exec("COMMIT"); // a read transaction has nothing to lose
}

// ---- transactions

// A file another program switched to WAL since the file check (which switches it back) would
// keep this transaction whole in each file but not across them: the transaction is refused.
Outcome<void> ThreadConnection::rollbackJournalKept(const TransactionFile& f)
{
    auto s = Statement::prepare(db_.handle(), "PRAGMA " + quoted(f.schema) + ".journal_mode");
    if (!s)
        return s.error();
    if (s->step() != SQLITE_ROW)
        return sqliteError(db_.handle());
    if (s->columnText(0) == "wal")
        return Error::driver(f.path + " was switched to WAL mode, in which a change of both files is not whole across "
                                      "a crash",
                             std::to_string(SQLITE_BUSY));
    return {};
}

Outcome<void> ThreadConnection::begin(int waitSeconds, std::vector<TransactionFile> files)
{
    if (transaction() != TransactionState::None)
        return Error(Error::TransactionActive);
    pauseReads();
    db_.setBusyTimeout(std::max(0, waitSeconds) * 1000);
    // Each file's write lock is taken in the order of its path, the same in every station, so
    // two stations beginning over the same files never hold one each and wait for the other.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    Outcome<void> work = db_.exec("BEGIN");
    std::vector<std::atomic<std::uint64_t>*> writes;
    for (const TransactionFile& f : files) {
        // A write that changes nothing still takes the file's write lock, as BEGIN IMMEDIATE
        // would, but for this file only and in this order.
        if (work)
            work = db_.exec("DELETE FROM " + quoted(f.schema) + ".records WHERE rowid IS NULL");
        if (work)
            work = rollbackJournalKept(f);
        writes.push_back(f.writes);
    }
    return started(std::move(work), std::move(writes));
}

Outcome<void> ThreadConnection::commitWork() { return db_.exec("COMMIT"); }

Outcome<void> ThreadConnection::rollbackWork()
{
    if (!db_.isOpen() || sqlite3_get_autocommit(db_.handle()))
        return {};
    return db_.exec("ROLLBACK");
}

void ThreadConnection::ended()
{
    if (db_.isOpen())
        db_.setBusyTimeout(DefaultBusyMilliseconds);
}

} // namespace rt::files
