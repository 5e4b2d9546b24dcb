// Every file operation of every write the forms make can fail: the user's action runs once
// with the N-th read, write, sync, lock or truncation failing (an I/O error or a full disk) or
// the power going at the N-th sync, for N = 1, 2, ... until the action makes fewer of them.
// After each run the files, reopened as the next start would, pass SQLite's integrity check
// and hold the data wholly as before the action or wholly as after it; and the user was told
// the truth: an action that did not happen never ends as done, and is always explained.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "BrowseFixture.h"
#include "FaultVfs.h"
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

enum class Action { InsertPerson, ChangePerson, CascadeDelete, InsertRelation, ChangeRelation };

const char* nameOf(Action a)
{
    switch (a) {
    case Action::InsertPerson: return "InsertPerson";
    case Action::ChangePerson: return "ChangePerson";
    case Action::CascadeDelete: return "CascadeDelete";
    case Action::InsertRelation: return "InsertRelation";
    case Action::ChangeRelation: return "ChangeRelation";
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

// "ok" when SQLite finds nothing wrong with the file; opening it read-write rolls back a
// transaction that a failure left half written, as the next start of the program would.
std::string integrity(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

class FaultTest : public BrowseTest, public ::testing::WithParamInterface<Action> {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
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
            fs::copy_file(dataPath(f), pristine_ + "/" + f);
        before_ = stored();
        vfs_.disarm();
    }
    void TearDown() override
    {
        vfs_.disarm();
        rt::files::useVfs("");
        BrowseTest::TearDown();
    }

    std::string dataPath(const char* file) const { return dir.path().toStdString() + "/" + file; }
    void restorePristine()
    {
        for (const char* f : DataFiles) {
            fs::remove(dataPath(f) + std::string("-journal"));
            fs::copy_file(pristine_ + "/" + f, dataPath(f), fs::copy_options::overwrite_existing);
        }
    }
    Stored stored() { return {storedPeople(), storedRelations()}; }

    // Opens the form as its caller would, up to the point where the user's next step does the
    // work; then that step.
    void prepare(Action action, DirectCall& call);
    void act(Action action);
    // Answers whatever the program asks without trying again or saving, and leaves the form,
    // until the call has returned.
    void finish(DirectCall& call);

    struct Run {
        bool fired = false;
        std::int32_t response = 0;
        std::vector<std::string> told; // the message boxes shown while the step ran
    };
    // The action with `fault` armed (null: none), to its end, the files closed after it.
    Run run(Action action, const Fault* fault, int nth);

    FaultVfs& vfs_ = FaultVfs::install();
    std::string pristine_;
    Stored before_;
};

void readPerson(const std::string& name)
{
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
}

void FaultTest::prepare(Action action, DirectCall& call)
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
    case Action::ChangeRelation: {
        const std::int32_t request = action == Action::InsertRelation ? REQ::INSERT : REQ::CHANGE;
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
        ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, request == REQ::INSERT ? "Lee" : "Kip");
        break;
    }
    }
}

void FaultTest::act(Action action)
{
    switch (action) {
    case Action::InsertPerson:
    case Action::ChangePerson: ui.press(*personForm(), PersonForm::OK); break;
    case Action::CascadeDelete: ui.answer(rt::Button::Ok); break;
    case Action::InsertRelation:
    case Action::ChangeRelation: ui.press(*relationForm(), RelationForm::OK); break;
    }
}

void FaultTest::finish(DirectCall& call)
{
    for (int step = 0; step < 20 && !call.returned(); ++step) {
        if (const rt::MessageRequest* box = ui.messageBox()) {
            // "Try to save again?" and "Save the changes?" are answered No; the rest have OK.
            const bool hasNo = box->caption == "Record Update Error" || box->caption == "Update Cancelled";
            ui.answer(hasNo ? rt::Button::No : rt::Button::Ok);
        } else if (rt::Window* form = personForm()) {
            ui.press(*form, PersonForm::CANCEL);
        } else if (rt::Window* form = relationForm()) {
            ui.press(*form, RelationForm::CANCEL);
        }
    }
}

FaultTest::Run FaultTest::run(Action action, const Fault* fault, int nth)
{
    restorePristine();
    rt::files::useVfs(FaultVfs::Name);
    DirectCall call;
    prepare(action, call);
    newMessages();
    if (fault)
        vfs_.arm(fault->operation, nth, fault->failure);
    act(action);
    Run result;
    result.told = newMessages();
    finish(call);
    result.fired = vfs_.fired();
    result.response = call.response;
    vfs_.disarm();
    rt::files::useVfs("");
    return result;
}

std::string joined(const std::vector<std::string>& captions)
{
    std::string out;
    for (const std::string& c : captions)
        out += "[" + c + "] ";
    return out;
}

TEST_P(FaultTest, EveryFailingFileOperationLeavesTheDataWhollyBeforeOrAfterAndSaysSo)
{
    const Action action = GetParam();
    const Run clean = run(action, nullptr, 0);
    ASSERT_EQ(clean.response, RESP::COMPLETED);
    ASSERT_TRUE(clean.told.empty()) << joined(clean.told);
    const Stored after = stored();
    ASSERT_NE(after, before_);

    for (const Fault& fault : Faults) {
        int points = 0;
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 5000) << "the action never ends";
            const Run r = run(action, &fault, nth);
            if (!r.fired)
                break;
            ++points;
            const std::string where = std::string(FaultVfs::name(fault.failure)) + " at " +
                                      FaultVfs::name(fault.operation) + " " + std::to_string(nth);
            for (const char* f : DataFiles) {
                ASSERT_EQ(integrity(dataPath(f)), "ok") << where << ", " << f;
            }
            const Stored now = stored();
            ASSERT_TRUE(now == before_ || now == after) << where << ": the data are neither before nor after";
            if (now == before_) {
                EXPECT_NE(r.response, RESP::COMPLETED) << where << ": told done, but nothing was written";
                EXPECT_FALSE(r.told.empty()) << where << ": not done, and the user was not told";
            } else {
                EXPECT_EQ(r.response, RESP::COMPLETED) << where << ": written, but told " << joined(r.told);
            }
        }
        std::printf("%s: %s at %s, %d points\n", nameOf(action), FaultVfs::name(fault.failure),
                    FaultVfs::name(fault.operation), points);
        RecordProperty(std::string(FaultVfs::name(fault.operation)) + " " + FaultVfs::name(fault.failure), points);
        if (fault.operation != FaultVfs::Truncate) {
            EXPECT_GT(points, 0) << FaultVfs::name(fault.operation) << ": the action made none, the test saw nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, FaultTest,
                         ::testing::Values(Action::InsertPerson, Action::ChangePerson, Action::CascadeDelete,
                                           Action::InsertRelation, Action::ChangeRelation),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

} // namespace
