#pragma once
// What a store offers the driver-neutral DataFile: each data file through a FileDriver, and
// the calling thread's transaction through its Store. DataFile keeps the cursors' logic (order,
// read-ahead, positions, the outcome of writes); a driver only reads and writes rows.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Runtime.h"
#include "files/Cursor.h"
#include "files/DataFile.h"
#include "files/Outcome.h"

namespace rt::files {

// Whether a file is open in this process, and which open it is (0: closed); and which stored
// file the opens reach: a driver changes `storage` only when an open reaches another one (a
// file replaced or created afresh), so connections that reach it may be kept across a close.
struct OpenState {
    std::atomic<std::uint64_t> generation{0};
    std::atomic<std::uint64_t> storage{0};
};

// What a driver knows of the DataFile it serves.
struct FileIdentity {
    std::uint64_t id;                   // unique in the process
    std::shared_ptr<OpenState> state;
    std::atomic<std::uint64_t>* writes; // bumped by a rollback: read-ahead is stale then
};

// How a write that ran went: `changed` false when the record was no longer there; `id` the
// identity of an added record.
struct Written {
    bool changed = false;
    std::int64_t id = 0;
};

enum class TransactionState { None, Active, Failed };

class Store;

// Every step returns its outcome: its value, or the error that stopped it.
class FileDriver {
public:
    virtual ~FileDriver() = default;
    virtual Store& store() = 0;

    // ---- the file as a whole
    virtual Outcome<void> open(bool readOnly) = 0; // 2 missing, 46 keys invalid, 47 layout differs
    virtual Outcome<void> create() = 0;
    virtual Outcome<void> build() = 0;
    virtual std::string path() const = 0; // where the file lives (the open one, once open)
    virtual Outcome<std::int64_t> storedBytes() = 0;

    // ---- the calling thread
    // The thread's cursor; an error when the file is not open or not reachable.
    virtual Outcome<Cursor*> cursor() = 0;
    // Appends up to `count` rows after (or before) the cursor's anchor to its read-ahead.
    virtual Outcome<void> fetch(Cursor& c, Direction direction, int count) = 0;
    // The row of that identity; nullopt when there is none.
    virtual Outcome<std::optional<Row>> fetchRow(Cursor& c, std::int64_t rowid) = 0;
    virtual Outcome<std::int64_t> records(Cursor& c) = 0;
    virtual Outcome<Written> insert(Cursor& c, const char* record) = 0;
    virtual Outcome<Written> update(Cursor& c, std::int64_t rowid, const char* record) = 0;
    virtual Outcome<Written> erase(Cursor& c, std::int64_t rowid) = 0;
    // An entry of key `key` with `values` other than `except`?
    virtual Outcome<bool> duplicate(Cursor& c, int key, const Values& values, std::int64_t except) = 0;

    // ---- loading many records (BulkLoad)
    // Can appendAll take records faster than one add each?
    virtual bool appendsInBulk() const { return false; }
    // Appends the records (each of the declared size) in file order, inside the thread's
    // transaction. Only a driver that appends in bulk is asked.
    virtual Outcome<void> appendAll(const std::vector<std::string>& /*records*/) { return Error(Error::AccessDenied); }
};

// What the helpers of this folder reach inside a DataFile.
struct DataFileAccess {
    static FileDriver* driver(DataFile& file); // null when the file was never opened or made
    static const char* buffer(DataFile& file); // the calling thread's record buffer
    // DataFile::add, logout, commit and rollback as results, the current error left alone.
    static Outcome<void> add(DataFile& file);
    static Outcome<void> logout(int waitSeconds, const std::vector<DataFile*>& files);
    static Outcome<void> commit();
    static Outcome<void> rollback();
};

// A kind of storage: makes the drivers of its files and runs the calling thread's transaction.
class Store {
public:
    virtual ~Store() = default;
    virtual std::unique_ptr<FileDriver> driverFor(const FileDecl& decl, FileIdentity identity) = 0;

    virtual TransactionState transaction() = 0;
    // May the thread write? Not in FAILED: the error that stopped the transaction's start.
    virtual Outcome<void> mayWrite() = 0;
    virtual Outcome<void> begin(int waitSeconds, const std::vector<FileDriver*>& files) = 0;
    // A transaction that could not start (a file not reachable): FAILED with `why`.
    virtual void refuseBegin(const Error& why) = 0;
    virtual Outcome<void> commit() = 0;
    virtual Outcome<void> rollback() = 0;
    // Is `error` a conflict the store broke by force (a deadlock, a serialization failure),
    // after which the transaction may be tried again? A store that serializes whole files
    // never has one.
    virtual bool conflicted(const Error& /*error*/) const { return false; }

    // The calling thread's reads from now until endReads share one read of the store (one
    // lock, one state of the files) instead of one each. Outside a transaction only; a store
    // that gains nothing by it may ignore both.
    virtual void beginReads() {}
    virtual void endReads() {}
};

// What the data files keep for the whole run, owned by the runtime
// (rt::runtime().part<StoreState>()): the store they are opened in and the data directory.
class StoreState final : public RuntimePart {
public:
    // The store the data files are opened in from now on (SQLite in the data directory unless
    // another was chosen).
    Store& current() const;
    // Files opened, created or rebuilt from now on are in `store`; those open stay where they are.
    void use(Store& store) { store_ = &store; }

    std::string directory() const;
    void setDirectory(const std::string& dir);
    // Bumped whenever the data directory changes: every connection into it is rebuilt on its
    // next use.
    std::uint64_t directoryGeneration() const { return directoryGeneration_.load(); }

private:
    std::atomic<Store*> store_{nullptr};
    mutable std::mutex directoryMutex_;
    std::string directory_ = ".";
    std::atomic<std::uint64_t> directoryGeneration_{1};
};

} // namespace rt::files
