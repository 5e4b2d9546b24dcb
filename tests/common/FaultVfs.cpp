/*
 * Puts a layer between SQLite and its default VFS that can fail a chosen operation, undo unsynced
 * writes or kill the process at a chosen point. SQLite enters through the static functions of
 * FaultVfsCalls, which find the FaultVfs object through pAppData or the open file's owner pointer.
 * Reads, writes, syncs, locks and truncations first ask check(), and a nonzero answer goes back to
 * SQLite in place of the real call. Writes, truncations and syncs also keep durable_ current, the
 * contents that losePower() puts back. Connections using this VFS share its counters and power
 * state.
 */
#include "FaultVfs.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Nullopt means the file could not be opened, which restore() takes as "was not there". An empty
// file gives an empty string instead, so the two cases stay apart.
std::optional<std::string> contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    // For an empty file this sets the failbit of `out`, since no character was inserted; str()
    // still returns the empty string.
    out << in.rdbuf();
    return out.str();
}

// Puts a file back as the disk last held it; an unsynced new file is gone.
void restore(const std::string& path, const std::optional<std::string>& content)
{
    if (!content) {
        ::unlink(path.c_str());
        return;
    }
    // Without O_CREAT a file deleted meanwhile is not brought back. Truncating in place keeps the
    // same file, so handles that SQLite still has open see the restored content.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return;
    // write() may take fewer bytes than asked, so the loop goes on from `done` until the whole
    // content is out or a call fails.
    for (std::size_t done = 0; done < content->size();) {
        const ssize_t n = ::write(fd, content->data() + done, content->size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

// An open file: our header, then the real VFS's file object.
struct FaultVfs::File {
    // Must stay the first member: SQLite passes a pointer to it, and file() casts that pointer
    // back to File.
    sqlite3_file base;
    FaultVfs* owner;
    const char* path; // SQLite keeps it valid until xClose; null for a nameless temporary file
    // The real VFS's object starts right behind this header, in the extra szOsFile bytes the
    // constructor asks SQLite to allocate.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// The C entry points SQLite calls; each forwards to the real VFS once the fault let it pass.
struct FaultVfsCalls {
    using File = FaultVfs::File;
    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static FaultVfs& owner(sqlite3_vfs* vfs) { return *static_cast<FaultVfs*>(vfs->pAppData); }

    static int close(sqlite3_file* f)
    {
        sqlite3_file* real = file(f)->real();
        // The real methods are null when the real open failed; open() sets ours even then, so this
        // close can arrive with nothing to pass on.
        return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    }
    static int read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
    {
        if (const int rc = file(f)->owner->check(FaultVfs::Read, SQLITE_IOERR_READ))
            return rc;
        return file(f)->real()->pMethods->xRead(file(f)->real(), data, amount, offset);
    }
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
    {
        File* self = file(f);
        if (const int rc = self->owner->check(FaultVfs::Write, SQLITE_IOERR_WRITE))
            return rc;
        // This must come before xWrite, because the content is read from the file itself and would
        // otherwise already hold the unsynced bytes. A nameless temporary file has no path to
        // restore and is left out.
        if (self->path)
            self->owner->rememberBeforeWrite(self->path);
        return self->real()->pMethods->xWrite(self->real(), data, amount, offset);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size)
    {
        File* self = file(f);
        if (const int rc = self->owner->check(FaultVfs::Truncate, SQLITE_IOERR_TRUNCATE))
            return rc;
        if (self->path)
            self->owner->rememberBeforeWrite(self->path);
        return self->real()->pMethods->xTruncate(self->real(), size);
    }
    static int sync(sqlite3_file* f, int flags)
    {
        File* self = file(f);
        if (const int rc = self->owner->check(FaultVfs::Sync, SQLITE_IOERR_FSYNC))
            return rc;
        // What a sync makes durable is kept here (and given back by a power loss), so the
        // disk's own flush is skipped: the tests run at the speed of the page cache.
        (void)flags;
        if (self->path)
            self->owner->synced(self->path);
        return SQLITE_OK;
    }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size)
    {
        // Size queries are not counted and cannot be the armed fault, but they do fail once the
        // power is off.
        if (file(f)->owner->powerOff_)
            return SQLITE_IOERR_FSTAT;
        return file(f)->real()->pMethods->xFileSize(file(f)->real(), size);
    }
    static int lock(sqlite3_file* f, int level)
    {
        if (const int rc = file(f)->owner->check(FaultVfs::Lock, SQLITE_IOERR_LOCK))
            return rc;
        return file(f)->real()->pMethods->xLock(file(f)->real(), level);
    }
    static int unlock(sqlite3_file* f, int level) { return file(f)->real()->pMethods->xUnlock(file(f)->real(), level); }
    static int checkReservedLock(sqlite3_file* f, int* out)
    {
        return file(f)->real()->pMethods->xCheckReservedLock(file(f)->real(), out);
    }
    static int fileControl(sqlite3_file* f, int op, void* arg)
    {
        return file(f)->real()->pMethods->xFileControl(file(f)->real(), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return file(f)->real()->pMethods->xSectorSize(file(f)->real()); }
    static int deviceCharacteristics(sqlite3_file* f)
    {
        return file(f)->real()->pMethods->xDeviceCharacteristics(file(f)->real());
    }

    // Shared memory, passed on: a file another tool left in WAL mode can be opened (and switched
    // back to a rollback journal).
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
    {
        return file(f)->real()->pMethods->xShmMap(file(f)->real(), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags)
    {
        return file(f)->real()->pMethods->xShmLock(file(f)->real(), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { file(f)->real()->pMethods->xShmBarrier(file(f)->real()); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag)
    {
        return file(f)->real()->pMethods->xShmUnmap(file(f)->real(), deleteFlag);
    }

    // Version 2 of the methods: no memory mapping, so every page the connection reads or
    // writes goes through read() and write() above.
    static constexpr sqlite3_io_methods methods = {
        2,         close,           read,           write,      truncate,   sync, fileSize, lock, unlock,
        checkReservedLock, fileControl, sectorSize, deviceCharacteristics,
        shmMap,    shmLock,         shmBarrier,     shmUnmap,   nullptr,    nullptr,
    };

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        FaultVfs& self = owner(vfs);
        File* mine = file(f);
        mine->base.pMethods = nullptr;
        mine->owner = &self;
        mine->path = name;
        // The real VFS gets its own structure, not `vfs`, whose pAppData points to our object.
        const int rc = self.real_->xOpen(self.real_, name, mine->real(), flags, outFlags);
        // SQLite calls xClose even after a failed open when pMethods is set.
        mine->base.pMethods = &methods;
        return rc;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir)
    {
        FaultVfs& self = owner(vfs);
        if (self.powerOff_)
            return SQLITE_IOERR_DELETE;
        const int rc = self.real_->xDelete(self.real_, name, syncDir);
        // A file that is gone needs no restoring. If the same name is written again while armed,
        // its content is recorded afresh.
        if (rc == SQLITE_OK)
            self.forget(name);
        return rc;
    }
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
    {
        return owner(vfs).real_->xAccess(owner(vfs).real_, name, flags, out);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
    {
        return owner(vfs).real_->xFullPathname(owner(vfs).real_, name, size, out);
    }
    static void* dlOpen(sqlite3_vfs* vfs, const char* name) { return owner(vfs).real_->xDlOpen(owner(vfs).real_, name); }
    static void dlError(sqlite3_vfs* vfs, int size, char* out) { owner(vfs).real_->xDlError(owner(vfs).real_, size, out); }
    static void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
    {
        return owner(vfs).real_->xDlSym(owner(vfs).real_, handle, symbol);
    }
    static void dlClose(sqlite3_vfs* vfs, void* handle) { owner(vfs).real_->xDlClose(owner(vfs).real_, handle); }
    static int randomness(sqlite3_vfs* vfs, int size, char* out)
    {
        return owner(vfs).real_->xRandomness(owner(vfs).real_, size, out);
    }
    static int sleep(sqlite3_vfs* vfs, int micros) { return owner(vfs).real_->xSleep(owner(vfs).real_, micros); }
    static int currentTime(sqlite3_vfs* vfs, double* out) { return owner(vfs).real_->xCurrentTime(owner(vfs).real_, out); }
    static int lastError(sqlite3_vfs* vfs, int size, char* out)
    {
        return owner(vfs).real_->xGetLastError(owner(vfs).real_, size, out);
    }
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
    {
        return owner(vfs).real_->xCurrentTimeInt64(owner(vfs).real_, out);
    }
};

FaultVfs::FaultVfs()
{
    sqlite3_initialize();
    real_ = sqlite3_vfs_find(nullptr);
    using C = FaultVfsCalls;
    // szOsFile covers our header plus the real VFS's file object, and `this` becomes the pAppData
    // that owner() reads. Version 2 ends at xCurrentTimeInt64, so the three system-call entries
    // after it stay null.
    vfs_ = {2,       static_cast<int>(sizeof(File)) + real_->szOsFile, real_->mxPathname, nullptr, Name, this,
            C::open, C::remove, C::access, C::fullPathname, C::dlOpen, C::dlError, C::dlSym, C::dlClose,
            C::randomness, C::sleep, C::currentTime, C::lastError, C::currentTimeInt64, nullptr, nullptr, nullptr};
    sqlite3_vfs_register(&vfs_, 0);
}

FaultVfs& FaultVfs::install()
{
    // SQLite keeps a pointer to vfs_ after registration, so the object needs a fixed address; the
    // static also makes registration happen once.
    static FaultVfs vfs;
    return vfs;
}

void FaultVfs::arm(Operation operation, int nth, Failure failure)
{
    std::lock_guard lock(mutex_);
    durable_.clear();
    for (auto& c : counts_)
        c = 0;
    operation_ = operation;
    nth_ = nth;
    failure_ = failure;
    fired_ = false;
    powerOff_ = false;
    // Set last, because check() reads operation_, nth_ and failure_ without the mutex as soon as
    // it sees armed_.
    armed_ = true;
}

void FaultVfs::armKill(int nth)
{
    // The count is cleared before killAt_ is set, so a leftover count cannot meet the new target.
    changes_ = 0;
    killAt_ = nth;
}

void FaultVfs::disarm()
{
    // fired_ and counts_ are left alone, so a test can still read them after disarming.
    std::lock_guard lock(mutex_);
    armed_ = false;
    killAt_ = 0;
    powerOff_ = false;
    durable_.clear();
}

void FaultVfs::dieIfKillPoint(Operation operation)
{
    // With killAt_ at 3, a write, a write and a sync end the process before the sync is done. The
    // count moves only while a kill is set, and needs no arm().
    if (killAt_ > 0 && operation != Read && operation != Lock && ++changes_ == killAt_)
        ::kill(::getpid(), SIGKILL);
}

int FaultVfs::check(Operation operation, int ioErrorCode)
{
    dieIfKillPoint(operation);
    // Tested before counting, so counts_ stands still once the power is off.
    if (powerOff_)
        return ioErrorCode;
    if (!armed_)
        return SQLITE_OK;
    const int n = ++counts_[operation];
    // After arm(Write, 3, DiskFull) the first two writes pass, the third gets SQLITE_FULL and the
    // fourth passes again. The exchange is evaluated last, so fired_ becomes true only for the
    // matching operation.
    if (operation != operation_ || n != nth_ || fired_.exchange(true))
        return SQLITE_OK;
    switch (failure_) {
    case DiskFull: return SQLITE_FULL;
    case PowerLoss: losePower(); return ioErrorCode;
    case IoError: break;
    }
    return ioErrorCode;
}

void FaultVfs::rememberBeforeWrite(const std::string& path)
{
    if (!armed_)
        return;
    std::lock_guard lock(mutex_);
    // Only the first write since arming or since the last forget() records anything; a later one
    // would store unsynced bytes as durable.
    if (!durable_.contains(path))
        durable_[path] = contentOf(path);
}

void FaultVfs::synced(const std::string& path)
{
    if (!armed_)
        return;
    std::lock_guard lock(mutex_);
    // Replaces the earlier record. A file holding A that is written to B, synced, then written to
    // C goes back to B when the power fails.
    durable_[path] = contentOf(path);
}

void FaultVfs::forget(const std::string& path)
{
    std::lock_guard lock(mutex_);
    durable_.erase(path);
}

void FaultVfs::losePower()
{
    // The mutex is not recursive, so check() must call this without holding it.
    std::lock_guard lock(mutex_);
    powerOff_ = true;
    // restore() uses plain system calls rather than this VFS, so powerOff_ does not block it.
    for (const auto& [path, content] : durable_)
        restore(path, content);
    durable_.clear();
}

const char* FaultVfs::name(Operation operation)
{
    // Indexed by the enum value, so the order must match Operation; the table below follows
    // Failure in the same way.
    static const char* const names[] = {"read", "write", "sync", "lock", "truncate"};
    return names[operation];
}

const char* FaultVfs::name(Failure failure)
{
    static const char* const names[] = {"I/O error", "disk full", "power loss"};
    return names[failure];
}
