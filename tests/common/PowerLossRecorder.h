#pragma once
// A SQLite VFS over the real unix VFS that records, at every sync and every deletion (and when
// the program reports a write as done), what the
// disk would hold if the power went right then: each file as it was at its last sync, and a
// file only once its folder entry was synced (a new journal at its first sync, SQLite syncs
// the folder then; a deletion only when SQLite asks for the folder to be synced). Unsynced
// writes and unsynced deletions are taken as lost, the worst a power loss can do.
//
//     PowerLossRecorder& vfs = PowerLossRecorder::install(); // registered as its Name
//     vfs.start(folder, label);   // the folder's files as they are count as on the disk
//     ... writes; vfs.label(n) after each one the program reported as done ...
//     for (const auto& state : vfs.states()) ...  // each: the label then, and the files

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

class PowerLossRecorder {
public:
    static constexpr const char* Name = "zavo-power-loss";

    struct DiskState {
        int label;                                // what the program had reported when it was taken
        std::map<std::string, std::string> files; // file name in the folder -> content
    };

    static PowerLossRecorder& install();

    // Records from now on; the files of `folder` as they are now are on the disk.
    void start(const std::string& folder, int label);
    // The program reported write `label` as done.
    void label(int label);
    std::vector<DiskState> states() const;

private:
    PowerLossRecorder();
    friend struct PowerLossCalls;

    void synced(const std::string& path);
    void deleted(const std::string& path, bool folderSynced);
    void record(); // with mutex_ held

    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
    struct Watched {
        std::string path;
        const sqlite3_io_methods* real = nullptr;
    };
    mutable std::mutex mutex_;
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> methods_; // the real ones -> ours
    std::map<const sqlite3_file*, Watched> files_;
    std::string folder_;
    int label_ = 0;
    bool recording_ = false;
    std::map<std::string, std::string> disk_;
    std::vector<DiskState> states_;
};
