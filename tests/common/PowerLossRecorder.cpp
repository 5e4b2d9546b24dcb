#include "PowerLossRecorder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string nameIn(const std::string& folder, const std::string& path)
{
    if (path.rfind(folder + "/", 0) != 0)
        return {};
    return path.substr(folder.size() + 1);
}

} // namespace

// The real VFS's calls with open, sync, close and delete watched. A file keeps the real VFS's
// object and methods; only its method table is our copy with sync and close watched.
struct PowerLossCalls {
    static PowerLossRecorder& owner() { return PowerLossRecorder::install(); }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        PowerLossRecorder& self = owner();
        const int rc = self.real_->xOpen(self.real_, name, f, flags, outFlags);
        if (rc != SQLITE_OK || !f->pMethods || !name)
            return rc;
        std::lock_guard lock(self.mutex_);
        // Files of one VFS may have method tables of their own (the journal's differs).
        auto [copy, added] = self.methods_.try_emplace(f->pMethods, *f->pMethods);
        if (added) {
            copy->second.xSync = sync;
            copy->second.xClose = close;
        }
        self.files_[f] = {name, f->pMethods};
        f->pMethods = &copy->second;
        return rc;
    }
    static int sync(sqlite3_file* f, int flags)
    {
        PowerLossRecorder& self = owner();
        PowerLossRecorder::Watched watched;
        {
            std::lock_guard lock(self.mutex_);
            watched = self.files_.at(f);
        }
        const int rc = watched.real->xSync(f, flags);
        if (rc == SQLITE_OK)
            self.synced(watched.path);
        return rc;
    }
    static int close(sqlite3_file* f)
    {
        PowerLossRecorder& self = owner();
        const sqlite3_io_methods* real = nullptr;
        {
            std::lock_guard lock(self.mutex_);
            real = self.files_.at(f).real;
            self.files_.erase(f);
        }
        return real->xClose(f);
    }
    static int remove(sqlite3_vfs*, const char* name, int syncDir)
    {
        PowerLossRecorder& self = owner();
        const int rc = self.real_->xDelete(self.real_, name, syncDir);
        if (rc == SQLITE_OK)
            self.deleted(name, syncDir != 0);
        return rc;
    }
};

PowerLossRecorder::PowerLossRecorder()
{
    sqlite3_initialize();
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = Name;
    vfs_.pNext = nullptr;
    vfs_.xOpen = PowerLossCalls::open;
    vfs_.xDelete = PowerLossCalls::remove;
    sqlite3_vfs_register(&vfs_, 0);
}

PowerLossRecorder& PowerLossRecorder::install()
{
    static PowerLossRecorder vfs;
    return vfs;
}

void PowerLossRecorder::start(const std::string& folder, int label)
{
    std::lock_guard lock(mutex_);
    folder_ = folder;
    label_ = label;
    disk_.clear();
    states_.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        disk_[entry.path().filename().string()] = contentOf(entry.path().string());
    recording_ = true;
}

// The power may go right after the program reported a write, before anything else reaches the
// disk: the disk as it stands is a state of the new label too.
void PowerLossRecorder::label(int label)
{
    std::lock_guard lock(mutex_);
    label_ = label;
    if (recording_)
        record();
}

std::vector<PowerLossRecorder::DiskState> PowerLossRecorder::states() const
{
    std::lock_guard lock(mutex_);
    return states_;
}

void PowerLossRecorder::synced(const std::string& path)
{
    std::lock_guard lock(mutex_);
    const std::string name = nameIn(folder_, path);
    if (!recording_ || name.empty())
        return;
    disk_[name] = contentOf(path);
    record();
}

void PowerLossRecorder::deleted(const std::string& path, bool folderSynced)
{
    std::lock_guard lock(mutex_);
    const std::string name = nameIn(folder_, path);
    if (!recording_ || name.empty())
        return;
    if (folderSynced)
        disk_.erase(name);
    record();
}

void PowerLossRecorder::record() { states_.push_back({label_, disk_}); }
