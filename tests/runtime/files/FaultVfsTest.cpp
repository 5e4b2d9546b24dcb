// The fault VFS the form tests fail file operations with: what a power loss leaves must be
// what the disk was sure of, or every power-loss figure of those tests means nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "FaultVfs.h"
#include "Station.h"

namespace {

struct Db {
    explicit Db(const std::string& path, const char* vfs)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    }
    ~Db() { sqlite3_close(db); }
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        sqlite3_exec(
            db, "SELECT v FROM t ORDER BY v",
            [](void* o, int, char** v, char**) {
                static_cast<std::vector<std::string>*>(o)->push_back(v[0]);
                return 0;
            },
            &out, nullptr);
        return out;
    }
    sqlite3* db = nullptr;
};

// A first commit, then a second whose first sync loses the power.
std::vector<std::string> afterPowerLoss(const std::string& path, const char* firstSync, int nth)
{
    FaultVfs& vfs = FaultVfs::install();
    {
        Db setUp(path, nullptr);
        setUp.exec("CREATE TABLE t(v TEXT)");
    }
    {
        Db db(path, FaultVfs::Name);
        vfs.arm(FaultVfs::Sync, nth, FaultVfs::PowerLoss);
        db.exec(std::string("PRAGMA synchronous = ") + firstSync);
        EXPECT_EQ(db.exec("INSERT INTO t VALUES ('first')"), SQLITE_OK);
        db.exec("PRAGMA synchronous = FULL");
        EXPECT_NE(db.exec("INSERT INTO t VALUES ('second')"), SQLITE_OK) << "the power went during it";
        EXPECT_TRUE(vfs.fired());
        EXPECT_NE(db.exec("SELECT * FROM t"), SQLITE_OK) << "nothing works without power";
    }
    vfs.disarm();
    Db reopened(path, nullptr);
    return reopened.rows();
}

TEST(FaultVfs, APowerLossKeepsWhatWasSyncedAndNothingElse)
{
    // How many syncs the first commit makes when it syncs.
    int firstCommitSyncs = 0;
    {
        TempDir dir;
        FaultVfs& vfs = FaultVfs::install();
        Db db(dir.file("count.db"), FaultVfs::Name);
        db.exec("CREATE TABLE t(v TEXT)");
        vfs.arm(FaultVfs::Sync, 1000, FaultVfs::PowerLoss);
        db.exec("INSERT INTO t VALUES ('first')");
        firstCommitSyncs = vfs.count(FaultVfs::Sync);
        vfs.disarm();
    }
    ASSERT_GT(firstCommitSyncs, 0);

    struct Case {
        const char* firstSync;
        int nth; // the sync that loses the power: the second commit's first
        std::vector<std::string> kept;
    } cases[] = {
        {"FULL", firstCommitSyncs + 1, {"first"}},
        {"OFF", 1, {}}, // written, never synced: lost with the power
    };
    for (const Case& c : cases) {
        TempDir dir;
        EXPECT_EQ(afterPowerLoss(dir.file("t.db"), c.firstSync, c.nth), c.kept) << "first commit " << c.firstSync;
    }
}

TEST(FaultVfs, TheNthOperationFailsOnceWithTheChosenCode)
{
    struct Case {
        FaultVfs::Operation operation;
        FaultVfs::Failure failure;
        int expected; // the primary result code of the failing insert
    } cases[] = {
        {FaultVfs::Write, FaultVfs::DiskFull, SQLITE_FULL},
        {FaultVfs::Write, FaultVfs::IoError, SQLITE_IOERR},
        {FaultVfs::Sync, FaultVfs::IoError, SQLITE_IOERR},
        {FaultVfs::Lock, FaultVfs::IoError, SQLITE_IOERR},
    };
    FaultVfs& vfs = FaultVfs::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FaultVfs::name(c.failure)) + " at " + FaultVfs::name(c.operation));
        TempDir dir;
        Db db(dir.file("t.db"), FaultVfs::Name);
        db.exec("CREATE TABLE t(v TEXT)");
        vfs.arm(c.operation, 1, c.failure);
        EXPECT_EQ(db.exec("INSERT INTO t VALUES ('lost')") & 0xff, c.expected);
        EXPECT_TRUE(vfs.fired());
        EXPECT_EQ(db.exec("INSERT INTO t VALUES ('kept')"), SQLITE_OK) << "a fault strikes once";
        vfs.disarm();
        EXPECT_EQ(db.rows(), std::vector<std::string>{"kept"});
    }
}

} // namespace
