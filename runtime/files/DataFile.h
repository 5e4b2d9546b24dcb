#pragma once
// Data files: fixed-width records declared in code, keys that are indexes, and the file
// operations the procedures call. Every operation leaves its outcome in the calling logical
// thread's current error (core/Errors.h) for the caller to test at once.
//
// The files live in the store chosen at start (files/StoreChoice.h): one SQLite database per
// data file (<directory>/<name>.db, the default), or a table per file on a PostgreSQL server.
// Each logical thread reaches the open files through a connection of its own, so its current
// record, order and transaction are its own; which files are open is shared by the whole process.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FixedText.h"

namespace rt {

namespace files {
struct DataFileAccess;
}

enum class FieldType { Text, Int16 };

// A field of the record: numbered from 1 in declaration order.
struct FieldDecl {
    std::string name;
    FieldType type;
    std::size_t offset; // bytes from the start of the record buffer
    std::size_t width;  // a text's characters, of any script; 2 for Int16
    // Bytes the field takes in the record buffer: a text has room for its width in UTF-8.
    std::size_t bytes() const { return type == FieldType::Text ? width * MaxCharacterBytes : width; }
};

// A key: every key accepts duplicates and compares text without regard to ASCII case; entries
// with equal values lie in file order, so every key order is total.
struct KeyDecl {
    std::string label;          // e.g. "NPD:KEY_NAME", at most 16 characters
    std::vector<int> components; // field numbers, most significant first
};

// Records that belong to records of another file: a record's field `field` names its owners,
// the records of the file stored as `file` whose field `ownerField` holds the same value. A
// store whose writers do not lock whole files keeps every record owned: an add for which no
// owner exists is refused, and an owner deleted meanwhile takes the add with it.
struct OwnerLink {
    std::string file;       // the stored name of the owners' file, e.g. "ZAVODEM1"
    int field = 0;          // of this file, numbered from 1
    std::string ownerField; // of the owners' file, by name
};

struct FileDecl {
    std::string driver;     // the driver named by the declaration
    std::string name;       // the stored name, e.g. "ZAVODEM1"
    std::size_t recordSize; // bytes of the record buffer
    std::vector<FieldDecl> fields;
    std::vector<KeyDecl> keys;
    std::optional<OwnerLink> owner = std::nullopt;
    // The record as declared, one position a character (102 for a name, three address lines
    // and a number): the size the file stands for, whatever room the buffer gives a character.
    std::size_t declaredRecordSize() const
    {
        std::size_t n = 0;
        for (const FieldDecl& f : fields)
            n += f.width;
        return n;
    }
};

class DataFile;

// A key of a data file, made by its DataFile.
class FileKey {
public:
    const std::string& label() const { return label_; } // e.g. "NPD:KEY_NAME"
    int number() const { return number_; }              // 1-based, in declaration order
    const DataFile& file() const { return *file_; }

private:
    friend class DataFile;
    FileKey(const DataFile* file, int number, std::string label)
        : file_(file), number_(number), label_(std::move(label)) {}
    const DataFile* file_;
    int number_;
    std::string label_;
};

// The DOS access code of a shared read/write open (read/write, deny none).
constexpr int SharedReadWrite = 0x42;

class DataFile {
public:
    // `decl`   the fields, keys and stored name; fixed when the program is built.
    // `buffer` returns the calling logical thread's record buffer (decl.recordSize bytes).
    DataFile(FileDecl decl, std::function<char*()> buffer);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    const FileDecl& declaration() const;
    // The key with that label; throws std::out_of_range for an unknown label (a build error).
    const FileKey& key(std::string_view label) const;
    const std::vector<const FileKey*>& keys() const;

    // ---- the file as a whole (process-wide)
    void open(int access = SharedReadWrite); // 2 missing, 46 keys invalid, 47 layout differs, 52 open
    // An empty file with the declared record and keys; on the server a table already there is
    // left as it is (another station may have made it and saved work in it meanwhile).
    void create();
    void close();
    bool isOpen() const;
    void build();                            // rebuilds the keys (recreates the indexes)
    std::string name() const;                // the stored name, e.g. "ZAVODEM1"
    std::string path() const;                // the physical file, <directory>/<name>.db

    // ---- counts
    std::int64_t records();  // number of records
    std::int64_t bytes();    // the file's size; right after a read of this thread: the declared record's

    // ---- order and reading (per logical thread)
    void set();                          // file order, from the first record
    void set(const FileKey& key);            // key order from its first entry
    void setFromBuffer(const FileKey& key);  // key order from the first entry not below the buffer
    void next();                         // 33 at the end
    void previous();                     // right after set(key): the last entry
    // A text (at most 255 characters) naming the current record's place in `key`; empty when
    // no record is current.
    std::string position(const FileKey& key) const;
    // The next read (either way) starts at that record, or where it would lie if deleted.
    void reset(const FileKey& key, const std::string& position);
    // Fills the buffer with the record at that position; 35 when it is gone.
    void reget(const FileKey& key, const std::string& position);
    void forgetCurrent();                // afterwards no record is current

    // ---- writing (the buffer's record)
    void add();                          // a new record; it becomes the current record
    void put();                          // over the current record
    void remove();                       // the current record
    // Would the buffer duplicate an entry of `key` other than the current record's?
    bool duplicate(const FileKey& key);

    // What to do when a read meets damaged keys (outside a transaction): `repair` runs on the
    // reading thread, may ask the user, and returns true when the keys were rebuilt; the read
    // is then made again. Without it, or when it returns false, the read fails with error 46.
    void onDamagedKeys(std::function<bool(DataFile&)> repair);

    // Driver commands: "QUICKSCAN=on" / "QUICKSCAN=off" (read ahead during scans). Returns the
    // previous setting for a QUICKSCAN command, empty for an unknown one.
    std::string send(std::string_view command);

    // Where the physical files live (default: the working directory). Changing it closes
    // nothing; call it while no file is open.
    static void setDirectory(const std::string& dir);
    static std::string directory();

    class Impl;

private:
    friend struct files::DataFileAccess;
    std::unique_ptr<Impl> d_;
};

// Reads of the calling thread that belong together (a report's batch): while it lives they
// share one read of the files instead of taking and leaving the files for each read. It lets
// go by itself before the thread waits (a message box), before a write and inside a
// transaction, so it never keeps another station from writing for longer than a run of reads.
class ReadTogether {
public:
    ReadTogether();
    ~ReadTogether();
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// Transactions over a list of files, belonging to the calling logical thread. `waitSeconds`
// is how long to wait for other stations to let go of the files.
void logout(int waitSeconds, std::initializer_list<DataFile*> files);
void commit();
void rollback();
bool inTransaction(); // does the calling thread have a transaction open?
// Did the operation that just failed lose to another station's transaction in a way the store
// breaks by force (a deadlock, a serialization failure)? Tried again, the transaction may pass.
bool transactionConflict();

} // namespace rt
