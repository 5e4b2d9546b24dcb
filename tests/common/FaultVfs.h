#pragma once
// A SQLite VFS for tests that fails one chosen file operation: it passes every call to the
// default (unix) VFS and counts the reads, writes, syncs, locks and truncations made after it
// is armed; the N-th one of the armed kind fails with an I/O error or a full disk, or (for a
// sync) the power goes: every write not yet synced is lost and every later operation fails,
// as a machine that stopped would leave the files. What was on disk when it was armed counts
// as synced; a file deleted since stays deleted (the model keeps file contents, not folders).
//
//     FaultVfs& vfs = FaultVfs::install();          // registered as FaultVfs::Name
//     vfs.arm(FaultVfs::Write, 3, FaultVfs::DiskFull);
//     ... the operation ...
//     vfs.fired();                                   // false: the operation made fewer writes
//     vfs.disarm();                                  // passes everything through again
//
// Counting and the power state are process-wide: arm it while one logical thread works.

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class FaultVfs {
public:
    static constexpr const char* Name = "zavo-faults";

    enum Operation { Read, Write, Sync, Lock, Truncate };
    enum Failure {
        IoError,   // the operation's SQLITE_IOERR_* code
        DiskFull,  // SQLITE_FULL
        PowerLoss, // syncs only: the unsynced writes of every file are undone, nothing works after
    };

    // Registers the VFS once (not as the default) and returns it.
    static FaultVfs& install();

    // From now on, the `nth` (1-based) operation of kind `operation` fails as `failure`.
    void arm(Operation operation, int nth, Failure failure);
    // From now on, the process is killed (SIGKILL) just before its `nth` (1-based) change of a
    // file on disk: a write, sync or truncation, whichever comes. A crash at any of these
    // points leaves the disk in each state a crash anywhere can leave it in.
    void armKill(int nth);
    // Everything passes through again; after a power loss the power is back.
    void disarm();
    bool fired() const { return fired_; }
    // How many operations of `operation` were made since arm().
    int count(Operation operation) const { return counts_[operation]; }

    static const char* name(Operation operation);
    static const char* name(Failure failure);

private:
    FaultVfs();
    struct File;
    friend struct FaultVfsCalls;

    // The result for the next operation of this kind: SQLITE_OK to pass it through.
    int check(Operation operation, int ioErrorCode);
    void dieIfKillPoint(Operation operation);
    // Keeps a file's content as it stands on disk now as what survives a power loss.
    void rememberBeforeWrite(const std::string& path);
    void synced(const std::string& path);
    void forget(const std::string& path);
    void losePower();

    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;

    std::atomic<bool> armed_{false}, fired_{false}, powerOff_{false};
    Operation operation_ = Read;
    Failure failure_ = IoError;
    int nth_ = 0;
    std::atomic<int> counts_[Truncate + 1]{};
    std::atomic<int> killAt_{0}, changes_{0};

    std::mutex mutex_;
    // What each written file holds as far as the disk is sure of it (nullopt: the file did
    // not exist): its content at its last sync, or before its first write since arm().
    std::map<std::string, std::optional<std::string>> durable_;
};
