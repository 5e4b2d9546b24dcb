// Every file operation of every write the forms make can fail: the user's action runs once
// with the N-th read, write, sync, lock or truncation failing (an I/O error or a full disk) or
// the power going at the N-th sync, for N = 1, 2, ... until the action makes fewer of them;
// and, where the tests may mount a file system, once at each level of free space from none to
// 128 KiB. After each run the files, reopened as the next start would, pass SQLite's integrity
// check and hold the data wholly as before the action or wholly as after it; and the user was
// told the truth: an action that did not happen never ends as done, and its warning says so.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "BrowseFixture.h"
#include "FaultVfs.h"
#include "SqliteIntegrity.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/Sqlite.h"
#include "globals/Globals.h"

using namespace browsetest;
namespace fs = std::filesystem;

namespace {

constexpr std::int16_t CascadeFamily = 1;
constexpr std::int16_t RelationFamily = 2;
constexpr int CascadeRelations = 50;

enum class Action { InsertPerson, ChangePerson, CascadeDelete, InsertRelation, ChangeRelation, DeleteRelation };

const char* nameOf(Action a)
{
    switch (a) {
    case Action::InsertPerson: return "InsertPerson";
    case Action::ChangePerson: return "ChangePerson";
    case Action::CascadeDelete: return "CascadeDelete";
    case Action::InsertRelation: return "InsertRelation";
    case Action::ChangeRelation: return "ChangeRelation";
    case Action::DeleteRelation: return "DeleteRelation";
    }
    return "";
}

// The caption of the warning that tells the user the action was not done.
std::string warningOf(Action a)
{
    switch (a) {
    case Action::InsertPerson:
    case Action::InsertRelation: return "Record Insert Error";
    case Action::ChangePerson:
    case Action::ChangeRelation: return "Update Operation Error";
    case Action::CascadeDelete:
    case Action::DeleteRelation: return "Delete Operation Error";
    }
    return "";
}

struct Fault {
    FaultVfs::Operation operation;
    FaultVfs::Failure failure;
};

const char* const DataFiles[] = {"ZAVODEM1.db", "ZAVODEM2.db"};

const Fault Faults[] = {
    {FaultVfs::Read, FaultVfs::IoError},  {FaultVfs::Write, FaultVfs::IoError},
    {FaultVfs::Write, FaultVfs::DiskFull}, {FaultVfs::Sync, FaultVfs::IoError},
    {FaultVfs::Lock, FaultVfs::IoError},  {FaultVfs::Truncate, FaultVfs::IoError},
    {FaultVfs::Sync, FaultVfs::PowerLoss},
};

struct Stored {
    std::vector<Person> people;
    std::vector<Relation> relations;
    friend bool operator==(const Stored&, const Stored&) = default;
};

std::string joined(const std::vector<std::string>& captions)
{
    std::string out;
    for (const std::string& c : captions)
        out += "[" + c + "] ";
    return out;
}

// The forms' writes on a few people, one of them with 50 relations, in a data folder the test
// chooses; each run starts from the same files.
class FormWrites : public BrowseTest, public ::testing::WithParamInterface<Action> {
protected:
    // Stores the people in `folder`, the data folder from now on, and keeps a copy to start from.
    void seedInto(const std::string& folder)
    {
        dataDir_ = folder;
        rt::DataFile::setDirectory(folder);
        std::vector<Relation> relations;
        for (int i = 1; i <= CascadeRelations; ++i)
            relations.push_back({CascadeFamily, "Relation " + std::to_string(100 + i)});
        relations.push_back({RelationFamily, "Kim"});
        relations.push_back({RelationFamily + 1, "Kept"});
        store({{"Ann Archer", "1 Arrow Street", "Bowtown", "Shire", CascadeFamily},
               {"Bob Baker", "2 Bread Lane", "Oventon", "Shire", RelationFamily},
               {"Cal Cooper", "3 Cask Row", "Hoopton", "Shire", RelationFamily + 1}},
              relations);
        pristine_ = dir.path().toStdString() + "/pristine";
        fs::create_directory(pristine_);
        for (const char* f : DataFiles)
            fs::copy_file(dataPath(f), pristine_ + "/" + f, fs::copy_options::overwrite_existing);
        before_ = stored();
    }
    std::string dataPath(const char* file) const { return dataDir_ + "/" + file; }
    void restorePristine()
    {
        for (const char* f : DataFiles) {
            fs::remove(dataPath(f) + std::string("-journal"));
            fs::copy_file(pristine_ + "/" + f, dataPath(f), fs::copy_options::overwrite_existing);
        }
    }
    Stored stored() { return {storedPeople(), storedRelations()}; }

    struct Run {
        std::int32_t response = 0;
        std::vector<std::string> told; // the message boxes shown from the user's step on
        bool retried = false;          // the user tried again after a failure
    };
    enum class Retry { Never, Once };
    // The action to its end, `beforeStep` run just before the user's step that does the work;
    // the files are closed after it.
    Run run(Action action, const std::function<void()>& beforeStep = {}, Retry retry = Retry::Never)
    {
        DirectCall call;
        prepare(action, call);
        newMessages();
        if (beforeStep)
            beforeStep();
        act(action);
        const bool retried = finish(call, retry);
        return {call.response, newMessages(), retried};
    }
    // The action on the files as they start, with nothing failing: what "after" holds.
    Stored cleanRun(Action action)
    {
        restorePristine();
        const Run clean = run(action);
        EXPECT_EQ(clean.response, RESP::COMPLETED);
        EXPECT_TRUE(clean.told.empty()) << joined(clean.told);
        const Stored after = stored();
        EXPECT_NE(after, before_);
        return after;
    }
    // The files are sound and hold the data wholly before or wholly after the action, and the
    // user was told which. True when after.
    bool expectBeforeOrAfter(Action action, const Run& r, const Stored& after, const std::string& where)
    {
        for (const char* f : DataFiles) {
            EXPECT_EQ(sqliteIntegrity(dataPath(f)), "ok") << where << ", " << f;
        }
        const Stored now = stored();
        EXPECT_TRUE(now == before_ || now == after) << where << ": the data are neither before nor after";
        if (now == after) {
            EXPECT_EQ(r.response, RESP::COMPLETED) << where << ": written, but told " << joined(r.told);
            return true;
        }
        EXPECT_NE(r.response, RESP::COMPLETED) << where << ": told done, but nothing was written";
        EXPECT_NE(std::find(r.told.begin(), r.told.end(), warningOf(action)), r.told.end())
            << where << ": not done, and told " << joined(r.told);
        return false;
    }

    Stored before_;

private:
    // Opens the form as its caller would, up to the point where the user's next step does the
    // work; then that step.
    void prepare(Action action, DirectCall& call);
    void act(Action action);
    // Answers whatever the program asks and leaves the form, until the call has returned; tries
    // the failed write again (once) only when told to: a Yes to "try to save again?", or OK again
    // on an insert form that stayed open. True when it tried again.
    bool finish(DirectCall& call, Retry retry);

    std::string dataDir_, pristine_;
};

void readPerson(const std::string& name)
{
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
}

void FormWrites::prepare(Action action, DirectCall& call)
{
    switch (action) {
    case Action::InsertPerson:
        callDirect(call, REQ::INSERT, UPDATEPROC, [] { clear(NPD); });
        ui.type(*personForm(), PersonForm::NPD_NAME, "Dee Dancer");
        break;
    case Action::ChangePerson:
        callDirect(call, REQ::CHANGE, UPDATEPROC, [] { readPerson("Bob Baker"); });
        ui.type(*personForm(), PersonForm::NPD_ADDR1, "9 New Road");
        break;
    case Action::CascadeDelete:
        callDirect(call, REQ::DELETE, UPDATEPROC, [] { readPerson("Ann Archer"); });
        break; // "Confirm Delete" is up
    case Action::InsertRelation:
    case Action::ChangeRelation:
    case Action::DeleteRelation: {
        const std::int32_t request = action == Action::InsertRelation ? REQ::INSERT
                                     : action == Action::ChangeRelation ? REQ::CHANGE
                                                                        : REQ::DELETE;
        callDirect(call, request, ZEVEZICUPDATE, [request] {
            clear(NPD);
            NPD.FAMILYNBR = RelationFamily;
            clear(CHI);
            if (request == REQ::INSERT)
                return;
            CHI.FAMILYNBR = RelationFamily;
            zavo::relationsFile().setFromBuffer(zavo::CHI_FAMILYNBR_KE());
            zavo::relationsFile().next(); // "Kim", current in the file
        });
        if (request != REQ::DELETE) // a delete asks "Confirm Delete"
            ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, request == REQ::INSERT ? "Lee" : "Kip");
        break;
    }
    }
}

void FormWrites::act(Action action)
{
    switch (action) {
    case Action::InsertPerson:
    case Action::ChangePerson: ui.press(*personForm(), PersonForm::OK); break;
    case Action::CascadeDelete:
    case Action::DeleteRelation: ui.answer(rt::Button::Ok); break;
    case Action::InsertRelation:
    case Action::ChangeRelation: ui.press(*relationForm(), RelationForm::OK); break;
    }
}

bool FormWrites::finish(DirectCall& call, Retry retry)
{
    bool retried = false;
    const auto tryAgain = [&] { return retry == Retry::Once && !std::exchange(retried, true); };
    for (int step = 0; step < 20 && !call.returned(); ++step) {
        if (const rt::MessageRequest* box = ui.messageBox()) {
            // "Save the changes?" is answered No; the rest have OK.
            if (box->caption == "Record Update Error")
                ui.answer(tryAgain() ? rt::Button::Yes : rt::Button::No);
            else
                ui.answer(box->caption == "Update Cancelled" ? rt::Button::No : rt::Button::Ok);
        } else if (rt::Window* form = personForm()) {
            ui.press(*form, tryAgain() ? PersonForm::OK : PersonForm::CANCEL);
        } else if (rt::Window* form = relationForm()) {
            ui.press(*form, tryAgain() ? RelationForm::OK : RelationForm::CANCEL);
        }
    }
    return retried;
}

std::string testName(const ::testing::TestParamInfo<Action>& info) { return nameOf(info.param); }

// ---- every file operation failing in turn, through the fault VFS

class FaultTest : public FormWrites {
protected:
    void SetUp() override
    {
        FormWrites::SetUp();
        seedInto(dir.path().toStdString());
    }
    void TearDown() override
    {
        vfs_.disarm();
        rt::files::useVfs("");
        FormWrites::TearDown();
    }
    // The action with `fault` at its `nth` operation; false when it made fewer.
    bool fired(Action action, const Fault& fault, int nth, Run& result, Retry retry = Retry::Never)
    {
        restorePristine();
        rt::files::useVfs(FaultVfs::Name);
        result = run(action, [&] { vfs_.arm(fault.operation, nth, fault.failure); }, retry);
        const bool fired = vfs_.fired();
        vfs_.disarm();
        rt::files::useVfs(""); // the files are looked at as the next start opens them
        return fired;
    }

    FaultVfs& vfs_ = FaultVfs::install();
};

TEST_P(FaultTest, EveryFailingFileOperationLeavesTheDataWhollyBeforeOrAfterAndSaysSo)
{
    const Action action = GetParam();
    const Stored after = cleanRun(action);
    for (const Fault& fault : Faults) {
        const std::string what = std::string(FaultVfs::name(fault.failure)) + " at " + FaultVfs::name(fault.operation);
        int points = 0, refused = 0;
        Run r;
        for (int nth = 1; fired(action, fault, nth, r); ++nth) {
            ASSERT_LT(nth, 5000) << "the action never ends";
            ++points;
            const std::string where = what + " " + std::to_string(nth);
            if (expectBeforeOrAfter(action, r, after, where) || fault.failure == FaultVfs::PowerLoss)
                continue;
            // The fault has passed: trying again in the same form writes, as if nothing had failed.
            ++refused;
            ASSERT_TRUE(fired(action, fault, nth, r, Retry::Once));
            EXPECT_TRUE(r.retried) << where;
            EXPECT_EQ(r.response, RESP::COMPLETED) << where << ", tried again: told " << joined(r.told);
            EXPECT_EQ(stored(), after) << where << ", tried again";
        }
        std::printf("%s: %s, %d points, %d refused and tried again\n", nameOf(action), what.c_str(), points, refused);
        RecordProperty(what, points);
        if (fault.operation != FaultVfs::Truncate) {
            EXPECT_GT(points, 0) << what << ": the action made none, the test saw nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, FaultTest,
                         ::testing::Values(Action::InsertPerson, Action::ChangePerson, Action::CascadeDelete,
                                           Action::InsertRelation, Action::ChangeRelation, Action::DeleteRelation),
                         testName);

// ---- a real full disk: the data folder on a small file system of its own

// A tmpfs of its own (only root may mount one), unmounted and removed however the test ends.
class SmallDisk {
public:
    SmallDisk()
    {
        std::string pattern = (fs::temp_directory_path() / "zavo-disk-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        path_ = pattern;
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") == 0) {
            mounted_ = true;
        } else {
            error_ = std::strerror(errno);
            ::rmdir(path_.c_str());
        }
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH); // the program may still hold a file open
        if (mounted_)
            ::rmdir(path_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

    std::uintmax_t freeBytes() const
    {
        struct statvfs st {};
        ::statvfs(path_.c_str(), &st);
        return std::uintmax_t(st.f_bavail) * st.f_frsize;
    }
    // Fills the disk with a file of its own until `bytes` are left free.
    bool leaveFree(std::uintmax_t bytes)
    {
        makeRoom();
        const std::uintmax_t free = freeBytes();
        if (free < bytes)
            return false;
        if (free > bytes) {
            const int fd = ::open(filler().c_str(), O_CREAT | O_WRONLY, 0600);
            const int rc = ::posix_fallocate(fd, 0, off_t(free - bytes));
            ::close(fd);
            if (rc != 0)
                return false;
        }
        return freeBytes() == bytes;
    }
    void makeRoom() { fs::remove(filler()); }

private:
    std::string filler() const { return path_ + "/filler"; }
    std::string path_, error_;
    bool mounted_ = false;
};

class DiskFullTest : public FormWrites {
protected:
    void SetUp() override
    {
        FormWrites::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root mounts a file system; the fault VFS covers a full disk";
        disk_.emplace();
        if (!disk_->mounted())
            GTEST_SKIP() << "no tmpfs could be mounted: " << disk_->error();
        seedInto(disk_->path());
    }
    void TearDown() override
    {
        FormWrites::TearDown(); // the procedures end and give the files back first
        disk_.reset();
    }
    std::optional<SmallDisk> disk_;
};

TEST_P(DiskFullTest, AWriteOnAFullDiskIsDoneWhollyOrRefusedWithItsWarningAndSucceedsOnceThereIsRoom)
{
    const Action action = GetParam();
    const Stored after = cleanRun(action);
    int refused = 0;
    for (std::uintmax_t kib = 0; kib <= 128; kib += 4) {
        const std::string where = std::to_string(kib) + " KiB free";
        disk_->makeRoom();
        restorePristine();
        ASSERT_TRUE(disk_->leaveFree(kib * 1024)) << where;
        const Run r = run(action);
        if (expectBeforeOrAfter(action, r, after, where))
            continue;
        ++refused;
        disk_->makeRoom();
        const Run again = run(action);
        EXPECT_EQ(again.response, RESP::COMPLETED) << where << ", then room: told " << joined(again.told);
        EXPECT_EQ(stored(), after) << where << ", then room";
    }
    std::printf("%s: refused at %d of 33 levels of free space\n", nameOf(action), refused);
    RecordProperty("refused levels", refused);
    EXPECT_GT(refused, 0) << "the disk was never full enough to refuse the write";
}

INSTANTIATE_TEST_SUITE_P(Actions, DiskFullTest,
                         ::testing::Values(Action::InsertPerson, Action::ChangePerson, Action::CascadeDelete), testName);

} // namespace
