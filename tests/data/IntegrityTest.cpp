/*
 * Runs the delete and update rules of the people and relations files against real SQLite files in
 * a temporary directory and checks what is stored afterwards. A test starts a body through the
 * headless UI. A message box parks that body, and the test then acts as another station or plants
 * a trigger that refuses writes. Answering the box lets the rule run, after which the test
 * compares the warning, the result, the record buffer and the stored rows. The order matters:
 * triggers come after the files are open and go before they are opened again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "TestData.h"
#include "core/Events.h"
#include "core/Runtime.h"
#include "data/Integrity.h"
#include "testing/Headless.h"

using rt::testing::Headless;
namespace Button = rt::Button;

namespace {

// Returns void because the ASSERT macros need it; a failed one leaves this helper only, and the
// calling test carries on with the failure recorded. The SQL goes straight to SQLite on a
// connection of its own, past the program's rules and file check.
void runSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // Without the CREATE flag a wrong path fails here instead of making a new empty database.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The file's change counter (the header's bytes 24-27): it moves with every write that commits.
std::uint32_t changeCounter(const std::string& path)
{
    // Zeroed first, so a file that cannot be opened gives counter 0 rather than leftover memory.
    unsigned char bytes[4] = {};
    std::ifstream in(path, std::ios::binary);
    in.seekg(24);
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // The header stores the number with its high byte first: bytes 0, 0, 1, 2 give 1 * 256 + 2 =
    // 258.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// A trigger that makes the file refuse one kind of write with the driver's error "refused".
// The file check refuses a file holding a trigger, so a test adds it only while the file is
// open (checked before) and drops it before anything opens the file again.
std::string refuse(const char* when, const char* condition)
{
    // The condition is pasted in as SQL: "old.NAME = 'Anna'" refuses that row only, while "1"
    // holds for every row. ABORT undoes the refused statement but leaves an open transaction to
    // its owner, so rolling back the rest is up to the rule under test. SQLite reports it with the
    // extended code 1811, which the expected warnings show.
    return std::string("CREATE TRIGGER refuse BEFORE ") + when + " ON records WHEN " + condition +
           " BEGIN SELECT RAISE(ABORT, 'refused'); END";
}

class Integrity : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before seed, so that the files are made in this test's own directory.
        rt::DataFile::setDirectory(dir.path());
        seed({{"Anna", 1, {"Anna 1", "Anna 2", "Anna 3"}},
              {"Bert", 2, {"Bert 1", "Bert 2"}},
              {"Cara", 1, {}}, // shares Anna's family number
              {"Dora", 3, {}}});
    }
    std::string people() const { return dir.file("ZAVODEM1.db"); }
    std::string relations() const { return dir.file("ZAVODEM2.db"); }

    // Lists the people in name order as "name/first address line", for example "Anna/1 High
    // Street". The loop stops at the first error, normally the end of the file, so a failed read
    // shows up as a list that is too short.
    std::vector<std::string> storedPeople()
    {
        return lookAtFiles([] {
            std::vector<std::string> names;
            zavo::peopleFile().set(zavo::KEY_NAME());
            for (zavo::peopleFile().next(); rt::errorCode() == 0; zavo::peopleFile().next())
                names.push_back(rt::clippedText(NPD.NAME) + "/" + rt::clippedText(NPD.ADDR1));
            return names;
        });
    }
    std::vector<std::string> storedRelations(std::int16_t family)
    {
        return lookAtFiles([family] { return relationsOf(family); });
    }
    // The other station is given the same directory, so it works on the very files the test has
    // open.
    Station station(std::vector<std::string> args) { return Station(otherStation(dir.path(), std::move(args))); }

    // Declared before the UI because members are destroyed in reverse order: the UI goes first,
    // the directory after it.
    TempDir dir;
    Headless ui;
};

// ---- the people delete rule and the relation delete rule

TEST_F(Integrity, DeletingAPersonDeletesEveryRelationOfItsFamilyNumber)
{
    // Starts at -1, which no test expects, so a body that never reached the rule cannot pass for
    // success (0) or refusal (1).
    int result = -1;
    ui.start([&] {
        // Only the people file is taken into use here; the rule has to reach the relations by
        // itself.
        zavo::usePeopleFile();
        findPerson("Anna");
        result = zavo::peopleDeleteRule();
        zavo::releasePeopleFile();
    });
    EXPECT_TRUE(ui.messagesShown().empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(storedPeople(), (std::vector<std::string>{"Bert/1 High Street", "Cara/1 High Street", "Dora/1 High Street"}));
    EXPECT_TRUE(storedRelations(1).empty()); // Cara, of the same family, keeps none
    EXPECT_EQ(storedRelations(2), (std::vector<std::string>{"Bert 1", "Bert 2"}));
}

TEST_F(Integrity, DeletingAPersonWithoutRelationsLeavesTheRelationsAlone)
{
    int result = -1;
    std::vector<std::uint32_t> counts;
    ui.start([&] {
        zavo::usePeopleFile();
        findPerson("Dora");
        counts.push_back(zavo::relationsUseCount());
        result = zavo::peopleDeleteRule();
        counts.push_back(zavo::relationsUseCount());
        // The flag is stored as 0 or 1, so one comparison covers both use counts and the open
        // state.
        counts.push_back(zavo::relationsFile().isOpen());
        zavo::releasePeopleFile();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{0, 0, 0})); // held open for the call only
    EXPECT_EQ(storedPeople().size(), 3u);
    EXPECT_EQ(storedRelations(1).size(), 3u);
    EXPECT_EQ(storedRelations(2).size(), 2u);
}

// Both cases expect the same end: four people and all three of Anna's relations, whichever file
// refused. SetUp runs once for the two, so the second case also relies on the first having
// restored everything.
TEST_F(Integrity, ACascadeThatFailsPartWayRollsBackBothFiles)
{
    struct Case {
        const char* what;
        bool inRelations;
        std::string trigger;
    };
    const Case cases[] = {
        {"the second relation cannot be deleted", true, refuse("DELETE", "old.CHILDNAME = 'Anna 2'")},
        {"the person cannot be deleted", false, refuse("DELETE", "old.NAME = 'Anna'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int result = -1;
        std::string anna;
        ui.start([&] {
            zavo::usePeopleFile();
            zavo::useRelationsFile();
            // Parks the body with both files already open, the one moment at which the trigger can
            // be added without the file check refusing the file.
            rt::message("The files are open");
            findPerson("Anna");
            result = zavo::peopleDeleteRule();
            // Read after the failure, to show that the buffer still holds the person whose delete
            // was refused.
            anna = rt::clippedText(NPD.NAME);
            zavo::releaseRelationsFile();
            zavo::releasePeopleFile();
        });
        runSql(c.inRelations ? relations() : people(), c.trigger);
        // Releases the body, which runs the delete and stops again in the warning's box.
        ui.answer(Button::Ok);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Delete Operation Error");
        // The warning names ZAVODEM1 in both cases, even when the row that was refused lies in the
        // relations file.
        EXPECT_EQ(ui.messageBox()->text,
                  "An error (refused (1811)) was experienced when attempting to delete a record from the file ZAVODEM1.");
        // Has to happen before the other station starts, since that opens the files and their
        // check would refuse the trigger.
        runSql(c.inRelations ? relations() : people(), "DROP TRIGGER refuse");
        // The box waits with both files free: another station changes a person meanwhile.
        Station other = station({"change", "Bert", "addr1", "Changed meanwhile"});
        EXPECT_EQ(other.readLine(), "done");
        ui.answer(Button::Ok);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(anna, "Anna");
        EXPECT_EQ(storedPeople().size(), 4u);
        EXPECT_EQ(storedRelations(1), (std::vector<std::string>{"Anna 1", "Anna 2", "Anna 3"}));
    }
}

TEST_F(Integrity, TheRelationDeleteRuleDeletesTheCurrentRelationOrNothing)
{
    // The refused pass goes first because it must leave both relations in place; the second pass
    // then deletes Bert 1 for good. The other way round, the refused pass would find only Bert 2.
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "deleted");
        int result = -1;
        ui.start([&] {
            zavo::usePeopleFile();
            zavo::useRelationsFile();
            rt::message("The files are open");
            findPerson("Bert");
            // Positions on Bert's family number, 2; the read that follows brings the first
            // relation in name order into the buffer, and that is the record the rule deletes.
            zavo::setToRelationsOf(NPD.FAMILYNBR);
            zavo::nextRelationOf(NPD.FAMILYNBR); // Bert 1
            result = zavo::relationDeleteRule();
            zavo::releaseRelationsFile();
            zavo::releasePeopleFile();
        });
        if (refused)
            runSql(relations(), refuse("DELETE", "1"));
        ui.answer(Button::Ok);
        if (refused) {
            ASSERT_NE(ui.messageBox(), nullptr);
            EXPECT_EQ(ui.messageBox()->text,
                      "An error (refused (1811)) was experienced when attempting to delete a record from the file ZAVODEM2.");
            runSql(relations(), "DROP TRIGGER refuse");
            ui.answer(Button::Ok);
            EXPECT_EQ(result, 1);
            EXPECT_EQ(storedRelations(2), (std::vector<std::string>{"Bert 1", "Bert 2"}));
        } else {
            EXPECT_EQ(ui.messageBox(), nullptr);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(storedRelations(2), (std::vector<std::string>{"Bert 2"}));
        }
    }
}

// ---- the update rules: the form takes its saved copy at the start and saves later; between the
// two, while the form waits for the user, another station may act.

struct UpdateCase {
    const char* what;
    std::vector<std::string> station; // what another station does meanwhile (empty: nothing)
    std::string trigger;              // how the file refuses the write (empty: it does not)
    // Passed to the rule as the length of the saved copy; a length other than the record's counts
    // as a change.
    std::size_t savedLength;
    const char* edit;                 // the user's edit of the first address line
    const char* warning;              // empty: none
    // 0 when the record was written, 1 when the rule warned and wrote nothing.
    int result;
    const char* buffer;               // NPD.ADDR1 afterwards
    const char* stored;               // Anna's stored address afterwards; empty: Anna is gone
};

// The refusals differ in what they leave in the buffer. After a change by another station, or a
// saved copy of the wrong length, it holds the stored record; after a deletion or a failed write
// it keeps the user's edit.
const UpdateCase UpdateCases[] = {
    {"nobody else", {}, "", sizeof(PeopleRecord), "My edit", "", 0, "My edit", "My edit"},
    {"no real change", {}, "", sizeof(PeopleRecord), "1 High Street", "", 0, "1 High Street", "1 High Street"},
    {"changed by another station", {"change", "Anna", "addr1", "Their edit"}, "", sizeof(PeopleRecord), "My edit",
     "This record was changed by another station.", 1, "Their edit", "Their edit"},
    {"deleted by another station", {"delete", "Anna"}, "", sizeof(PeopleRecord), "My edit",
     "An error (Record Not Found (35)) was experienced when attempting to update a record from the file.  Probable "
     "Cause: Record Changed/Deleted by Another Station.",
     1, "My edit", ""},
    {"a saved copy of another length", {}, "", 100, "My edit", "This record was changed by another station.", 1,
     "1 High Street", "1 High Street"},
    {"the write fails", {}, refuse("UPDATE", "1"), sizeof(PeopleRecord), "My edit",
     "An error (refused (1811)) was experienced when attempting to update a record from the file.  Probable Cause: "
     "ZAVODEM1.",
     1, "My edit", "1 High Street"},
};

// GoogleTest finds this by argument lookup and prints the case's description instead of its raw
// bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.what; }

class PeopleUpdate : public Integrity, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(PeopleUpdate, WritesOnlyOverTheRecordTheFormStartedWith)
{
    const UpdateCase& c = GetParam();
    int result = -1;
    std::string buffer;
    ui.start([&] {
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        findPerson("Anna");
        // A true copy, taken before the box; the edit below changes only the buffer, so the rule
        // can compare the stored record with what the form started from.
        const PeopleRecord saved = NPD;
        rt::message("The form waits for the user");
        rt::assignText(NPD.ADDR1, c.edit);
        result = zavo::peopleUpdateRule(&saved, c.savedLength);
        buffer = rt::clippedText(NPD.ADDR1);
        zavo::releaseRelationsFile();
        zavo::releasePeopleFile();
    });
    if (!c.station.empty()) {
        Station other = station(c.station);
        // Waiting for the answer makes sure that the other station's write is done before the user
        // saves.
        ASSERT_EQ(other.readLine(), "done");
    }
    if (!c.trigger.empty())
        runSql(people(), c.trigger);
    // Taken after the other station's write and the creation of the trigger, so neither counts.
    // Dropping the trigger later is allowed for in advance: a counter of 10 gives 11 here, the
    // drop brings the file to 11, and the difference is 0. Without a trigger, a saved edit goes
    // from 10 to 11, a difference of 1.
    const std::uint32_t writesBefore = changeCounter(people()) + (c.trigger.empty() ? 0 : 1);
    ui.answer(Button::Ok); // the user saves
    if (*c.warning) {
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Update Operation Error");
        EXPECT_EQ(ui.messageBox()->icon, rt::Stock::Exclamation);
        EXPECT_EQ(ui.messageBox()->text, c.warning);
        if (!c.trigger.empty())
            runSql(people(), "DROP TRIGGER refuse");
        ui.answer(Button::Ok);
    }
    EXPECT_EQ(ui.messageBox(), nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(buffer, c.buffer);
    const auto stored = storedPeople();
    // The slash belongs to the search, so only the exact name matches and not a longer one that
    // begins the same way.
    const auto anna = std::find_if(stored.begin(), stored.end(), [](const std::string& s) { return s.rfind("Anna/", 0) == 0; });
    if (*c.stored)
        EXPECT_EQ(anna != stored.end() ? *anna : "gone", std::string("Anna/") + c.stored);
    else
        EXPECT_EQ(anna, stored.end());
    // "No real change" is written all the same; a refused edit is never written (dropping the
    // trigger is one write).
    EXPECT_EQ(changeCounter(people()) - writesBefore, c.result == 0 ? 1u : 0u);
}

// Test names may hold only letters, digits and underscores, so the descriptions with their spaces
// cannot serve; the index gives case0 to case5.
INSTANTIATE_TEST_SUITE_P(Cases, PeopleUpdate, ::testing::ValuesIn(UpdateCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Integrity, AWarningNeverWaitsWithTheFilesLocked)
{
    ui.start([&] {
        zavo::usePeopleFile();
        findPerson("Anna");
        const PeopleRecord saved = NPD;
        rt::message("The form waits for the user");
        rt::assignText(NPD.ADDR1, "My edit");
        zavo::peopleUpdateRule(&saved, sizeof saved);
        zavo::releasePeopleFile();
    });
    // This first change makes the save fail, which brings up the box that the second station must
    // be able to write behind.
    Station first = station({"change", "Anna", "addr1", "Their edit"});
    ASSERT_EQ(first.readLine(), "done");
    ui.answer(Button::Ok);
    ASSERT_NE(ui.messageBox(), nullptr); // changed by another station
    // While the box is open, another station writes the same record without waiting.
    Station second = station({"change", "Anna", "addr1", "Meanwhile"});
    EXPECT_EQ(second.readLine(), "done");
    ui.answer(Button::Ok);
    // Anna comes first in name order. Her address is the second station's, so the rule wrote
    // nothing more once its box was answered.
    EXPECT_EQ(storedPeople().front(), "Anna/Meanwhile");
}

TEST_F(Integrity, TheRelationUpdateRuleRefusesAnotherStationsChange)
{
    // The passes build on each other: the first renames Bert 1 to Bert 0, and the second needs
    // that name for the other station to rename.
    for (bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "renamed by another station" : "nobody else");
        int result = -1;
        std::string buffer;
        ui.start([&] {
            zavo::usePeopleFile();
            zavo::useRelationsFile();
            findPerson("Bert");
            zavo::setToRelationsOf(NPD.FAMILYNBR);
            zavo::nextRelationOf(NPD.FAMILYNBR);
            const RelationRecord saved = CHI;
            rt::message("The form waits for the user");
            rt::assignText(CHI.CHILDNAME, meanwhile ? "Mine" : "Bert 0");
            result = zavo::relationUpdateRule(&saved, sizeof saved);
            // After a refusal the buffer holds the other station's name, not the user's "Mine".
            buffer = rt::clippedText(CHI.CHILDNAME);
            zavo::releaseRelationsFile();
            zavo::releasePeopleFile();
        });
        if (meanwhile) {
            Station other = station({"rename", "Bert", "Bert 0", "Theirs"});
            ASSERT_EQ(other.readLine(), "done");
        }
        ui.answer(Button::Ok);
        if (meanwhile) {
            ASSERT_NE(ui.messageBox(), nullptr);
            EXPECT_EQ(ui.messageBox()->text, "This record was changed by another station.");
            ui.answer(Button::Ok);
        }
        EXPECT_EQ(result, meanwhile ? 1 : 0);
        EXPECT_EQ(buffer, meanwhile ? "Theirs" : "Bert 0");
        // The lists are in name order, so the renamed relation moves: Bert 0 stands before Bert 2,
        // but Theirs comes after it.
        EXPECT_EQ(storedRelations(2), (std::vector<std::string>{meanwhile ? "Bert 2" : "Bert 0", meanwhile ? "Theirs" : "Bert 2"}));
    }
}

} // namespace
