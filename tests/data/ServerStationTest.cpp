// Several stations on one store, each a process of its own: on the server over TCP on loopback,
// and on SQLite files in one folder, the same rules hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "StoreUnderTest.h"
#include "TestData.h"
#include "data/Integrity.h"
#include "data/Warnings.h"
#include "core/Events.h"
#include "testing/Headless.h"

namespace {

std::string storedAddress(std::string_view name)
{
    return lookAtFiles([name] { return findPerson(name) ? rt::clippedText(NPD.ADDR1) : std::string("(gone)"); });
}

class Stations : public ::testing::TestWithParam<std::tuple<Driver, int>> {
protected:
    void SetUp() override
    {
        store.emplace(std::get<0>(GetParam()), dir.path());
        seed({{"Anna", 1, {"Anna 1"}}, {"Bert", 2, {}}});
    }
    TempDir dir;
    std::optional<StoreUnderTest> store;
};
INSTANTIATE_TEST_SUITE_P(Drivers, Stations, ::testing::Combine(BothDrivers, ::testing::Values(2, 4)),
                         [](const auto& info) {
                             return driverName({std::get<0>(info.param), info.index}) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "Stations";
                         });

// Every station reads the same person, then all change it at once: the first change wins, every
// other station is told the record was changed by another station, and the winner's edit stays.
TEST_P(Stations, OfChangesMadeAtOnceOneWinsAndEachOtherIsRefusedWithWarning15)
{
    const int count = std::get<1>(GetParam());
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < count; ++i)
        stations.push_back(std::make_unique<Station>(
            otherStation(store->location(), {"race", "Anna", "Station " + std::to_string(i)})));
    for (auto& s : stations)
        ASSERT_EQ(s->readLine(), "ready");
    for (auto& s : stations)
        s->writeLine("go");
    int done = 0, refused = 0;
    std::string winner;
    for (int i = 0; i < count; ++i) {
        const std::string line = stations[std::size_t(i)]->readLine();
        if (line == "done") {
            ++done;
            winner = "Station " + std::to_string(i);
        } else {
            EXPECT_EQ(line, "warning This record was changed by another station.") << "station " << i;
            ++refused;
        }
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(refused, count - 1);
    EXPECT_EQ(storedAddress("Anna"), winner);
    EXPECT_EQ(storedAddress("Bert"), "1 High Street");
}

constexpr std::int16_t VictimFamily = 500;
constexpr std::size_t VictimRelations = 100;

std::vector<Person> victimAndNeighbour()
{
    Person victim{"Victim", VictimFamily, {}};
    for (std::size_t i = 0; i < VictimRelations; ++i)
        victim.relations.push_back("Relation " + std::to_string(1000 + i));
    return {victim, {"Neighbour", VictimFamily + 1, {"Kept 1", "Kept 2"}}};
}

// The victim's presence, its relations and the neighbour's.
std::tuple<bool, std::size_t, std::size_t> survivors()
{
    return lookAtFiles([] {
        const bool present = findPerson("Victim");
        return std::make_tuple(present, relationsOf(VictimFamily).size(), relationsOf(VictimFamily + 1).size());
    });
}

// Waits until the server is through with every station's session: a killed station's may still
// be in its transaction, with a COMMIT sent before the kill not yet read, which would land
// between the reads of a look at the files.
void waitUntilTheServerIsThroughWithTheStations(SqlSession& watcher, const TestDatabase& db)
{
    const std::string busy = "SELECT string_agg(state, ', ') FROM pg_stat_activity WHERE application_name = '" +
                             db.schema() + "' AND state <> 'idle' AND pid <> pg_backend_pid()";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (std::string seen = watcher.value(busy); !seen.empty(); seen = watcher.value(busy))
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a station's session is still " << seen;
}

// A station killed at random moments of a cascade delete over the server: the server rolls back
// what the lost connection had begun, so the person goes with all its relations or nothing does.
TEST(ServerCrash, ACascadeKilledAtRandomMomentsIsAllOrNothing)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Postgres, dir.path());
    SqlSession watcher(store.database());
    // The cascade's time: the middle of three runs, so that one slowed by a busy machine does
    // not leave most of the runs below ending before their kill.
    std::vector<long> times;
    for (int i = 0; i < 3; ++i) {
        seed(victimAndNeighbour());
        Station run(otherStation(store.location(), {"cascade", "Victim", "0"}));
        const std::string line = run.readLine();
        ASSERT_EQ(line.rfind("done ", 0), 0u) << line;
        times.push_back(std::stol(line.substr(5)));
        ASSERT_EQ(survivors(), std::make_tuple(false, std::size_t(0), std::size_t(2)));
    }
    std::sort(times.begin(), times.end());
    const long micros = times[1];
    seed(victimAndNeighbour());

    // Until 200 kills have landed while the cascade ran (a run may be quicker than that).
    std::mt19937 random(20261224);
    std::uniform_int_distribution<long> moment(1, micros * 3 / 4);
    int interrupted = 0, completed = 0;
    for (int i = 0; interrupted < 200 && i < 500; ++i) {
        Station run(otherStation(store.location(), {"cascade", "Victim", std::to_string(moment(random)) + "us"}));
        const int status = run.finish();
        WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? ++interrupted : ++completed;
        waitUntilTheServerIsThroughWithTheStations(watcher, store.database());
        const auto [present, relations, kept] = survivors();
        EXPECT_EQ(relations, present ? VictimRelations : 0u) << "after kill " << i;
        EXPECT_EQ(kept, 2u);
        if (!present)
            seed(victimAndNeighbour());
    }
    EXPECT_EQ(interrupted, 200);
    EXPECT_TRUE(messagesOnOpening().empty());
    std::printf("server cascade of %ld us: %d kills landed while it ran, %d runs ended first\n", micros,
                interrupted, completed);
    RecordProperty("interrupted", interrupted);
}

// A cascade delete racing the adds of relations of the same family by two other stations, round
// after round: each add either went in before the cascade took the person (and went with it)
// or was refused for want of a person; no relation is ever left without a person.
TEST(ServerRace, RelationsAddedWhileTheirPersonIsDeletedGoWithItOrAreRefused)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Postgres, dir.path());
    seed({{"Keeper", 1, {"Kept"}}});
    SqlSession sql(store.database());
    Station deleter(otherStation(store.location(), {"serve"}));
    std::vector<std::unique_ptr<Station>> adders;
    for (int i = 0; i < 2; ++i)
        adders.push_back(std::make_unique<Station>(otherStation(store.location(), {"serve"})));
    // The answer to a command: warnings said on the way, then "done" or "failed ...".
    auto answer = [](Station& s) {
        std::string line;
        do
            line = s.readLine();
        while (line.rfind("warning ", 0) == 0);
        return line;
    };

    constexpr int Rounds = 1000;
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delay(0, 3000);
    int addedAndDeleted = 0, refused = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string family = std::to_string(1000 + round), victim = "Victim " + family;
        ASSERT_EQ(sql.exec("INSERT INTO zavodem1 (name, addr1, addr2, addr3, familynbr) VALUES ('" + victim +
                           "', '', '', '', " + family + "); INSERT INTO zavodem2 (familynbr, childname) VALUES (" +
                           family + ", 'First'), (" + family + ", 'Second'), (" + family + ", 'Third')"),
                  "");
        for (auto& a : adders) {
            a->writeLine("read " + victim);
            ASSERT_EQ(answer(*a), "done");
        }
        deleter.writeLine("cascade " + victim);
        for (std::size_t i = 0; i < adders.size(); ++i)
            adders[i]->writeLine("add Added " + std::to_string(i) + " " + std::to_string(delay(random)));
        ASSERT_EQ(answer(deleter), "done") << "round " << round;
        for (auto& a : adders) {
            const std::string outcome = answer(*a);
            if (outcome == "done")
                ++addedAndDeleted;
            else if (outcome == "failed 90 ZAVODEM1 holds no record with FAMILYNBR " + family)
                ++refused;
            else
                ADD_FAILURE() << "round " << round << ": " << outcome;
        }
        ASSERT_EQ(sql.value("SELECT count(*) FROM zavodem2 WHERE familynbr = " + family), "0") << "round " << round;
    }
    EXPECT_EQ(sql.value("SELECT count(*) FROM zavodem2 r WHERE NOT EXISTS "
                        "(SELECT 1 FROM zavodem1 p WHERE p.familynbr = r.familynbr)"),
              "0");
    EXPECT_EQ(sql.value("SELECT count(*) FROM zavodem1"), "1");
    // Both ways the race can go were seen, so the rounds did race.
    EXPECT_GT(addedAndDeleted, 0);
    EXPECT_GT(refused, 0);
    std::printf("%d rounds: %d relations added before the cascade took their person and deleted with it, "
                "%d refused for want of a person\n",
                Rounds, addedAndDeleted, refused);
}

// An administrator's transaction that holds a relation and then reaches for the person a cascade
// is deleting: the server breaks the deadlock by failing the cascade, which is tried once more
// and, the administrator gone, deletes the person with all its relations without a word.
TEST(ServerConflict, ACascadeTheServerFailsToBreakADeadlockIsTriedAgain)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Postgres, dir.path());
    seed(victimAndNeighbour());
    SqlSession admin(store.database());
    // The server's deadlock check runs in the session that has waited longest: the cascade's,
    // never the administrator's.
    ASSERT_EQ(admin.exec("SET deadlock_timeout = '20s'; BEGIN; "
                         "SELECT 1 FROM zavodem2 WHERE familynbr = 500 AND childname = 'Relation 1050' FOR UPDATE"),
              "");
    Station cascade(otherStation(store.location(), {"cascade", "Victim", "0"}));
    // The administrator's side runs on the server in one go, however slow this process is: as
    // soon as the cascade waits for the relation (well within the second the server waits
    // before it checks for a deadlock, and the two seconds the cascade waits for a lock), it
    // reaches for the person, and once it has it, it rolls back at once, within the two
    // seconds the cascade's second try waits for the rows.
    admin.start("DO $$ DECLARE deadline timestamptz := clock_timestamp() + interval '20 s'; BEGIN "
                "  WHILE NOT EXISTS (SELECT 1 FROM pg_locks WHERE NOT granted "
                "                    AND pg_backend_pid() = ANY (pg_blocking_pids(pid))) LOOP "
                "    IF clock_timestamp() > deadline THEN RAISE 'the cascade never waited for the relation'; END IF; "
                "    PERFORM pg_sleep(0.005); "
                "  END LOOP; "
                "  PERFORM 1 FROM zavodem1 WHERE name = 'Victim' FOR UPDATE; "
                "END $$; ROLLBACK");
    EXPECT_EQ(admin.finish(), "") << "the administrator's transaction failed";
    const std::string line = cascade.readLine();
    EXPECT_EQ(line.rfind("done ", 0), 0u) << line;
    EXPECT_EQ(survivors(), std::make_tuple(false, std::size_t(0), std::size_t(2)));
}

// The relation rules on the server lock a person of the relation's family before the relation
// (the order every transaction keeps, so none can deadlock with a cascade): while an
// administrator holds the person, a rule waits its two seconds for it and fails (the change with
// the server's words; the delete, whose re-read is not examined, finds no record to delete);
// then both go through.
TEST(ServerRelationRules, ARelationRuleTakesAPersonOfItsFamilyFirst)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Postgres, dir.path());
    seed({{"Anna", 1, {"Anna 1", "Anna 2"}}, {"Bert", 2, {"Bert 1"}}});
    SqlSession admin(store.database());
    rt::testing::Headless ui;
    std::vector<int> results;
    std::chrono::steady_clock::duration waited{};
    auto rule = [&](const std::string& relation, bool change) {
        ui.start([&, relation, change] {
            zavo::usePeopleFile();
            zavo::useRelationsFile();
            zavo::setToRelationsOf(1);
            while (zavo::nextRelationOf(1) && rt::clippedText(CHI.CHILDNAME) != relation) {
            }
            const RelationRecord saved = CHI;
            rt::assignText(CHI.CHILDNAME, relation + " changed");
            const auto start = std::chrono::steady_clock::now();
            results.push_back(change ? zavo::relationUpdateRule(&saved, sizeof saved) : zavo::relationDeleteRule());
            waited = std::chrono::steady_clock::now() - start;
            zavo::releaseRelationsFile();
            zavo::releasePeopleFile();
        });
    };
    ASSERT_EQ(admin.exec("BEGIN; SELECT 1 FROM zavodem1 WHERE name = 'Anna' FOR UPDATE"), "");
    for (bool change : {true, false}) {
        SCOPED_TRACE(change ? "change" : "delete");
        rule("Anna 1", change);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->text, change ? "An error (canceling statement due to lock timeout (55P03)) was "
                                                  "experienced when attempting to update a record from the file.  "
                                                  "Probable Cause: Record Changed/Deleted by Another Station."
                                                : "An error (Record Not Available (33)) was experienced when "
                                                  "attempting to delete a record from the file ZAVODEM2.");
        ui.answer(rt::Button::Ok);
        EXPECT_GE(waited, std::chrono::milliseconds(1900));
    }
    ASSERT_EQ(admin.exec("ROLLBACK"), "");
    EXPECT_EQ(results, (std::vector<int>{1, 1}));
    rule("Anna 1", true);
    rule("Anna 2", false);
    EXPECT_EQ(ui.messageBox(), nullptr);
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(lookAtFiles([] { return relationsOf(1); }), (std::vector<std::string>{"Anna 1 changed"}));
}

// The standard file check on the server: a missing table is made silently, a damaged key is
// warning 2 and rebuilt on Yes, a table of another layout is warning 1 and the end.
TEST(ServerFileCheck, TheFileCheckTreatsTablesAsFiles)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Postgres, dir.path());
    const TestDatabase& db = store.database();
    auto check = [](rt::testing::Headless& ui, std::int64_t& records) {
        ui.start([&] {
            zavo::standardFileCheck(zavo::peopleFile());
            records = zavo::peopleFile().isOpen() ? zavo::peopleFile().records() : -1;
            zavo::peopleFile().close();
        });
    };
    {
        rt::testing::Headless ui;
        std::int64_t records = -2;
        check(ui, records);
        EXPECT_TRUE(ui.messagesShown().empty());
        EXPECT_EQ(records, 0) << "a missing table is created and opened";
        EXPECT_EQ(db.value("SELECT count(*) FROM zavodem1"), "0");
    }
    seed({{"Anna", 1, {}}, {"Bert", 2, {}}});
    for (const char* damage : {"DROP INDEX zavodem1_key1",
                               "UPDATE pg_index SET indisvalid = false WHERE indexrelid = 'zavodem1_key2'::regclass"}) {
        SCOPED_TRACE(damage);
        ASSERT_EQ(db.exec(damage), "");
        rt::testing::Headless ui;
        std::int64_t records = -2;
        check(ui, records);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Invalid Key");
        EXPECT_EQ(ui.messageBox()->text, "ZAVODEM1 key file is invalid.  Do you want to rebuild the key?");
        ui.answer(rt::Button::Yes);
        EXPECT_EQ(ui.messageBox(), nullptr);
        EXPECT_EQ(records, 2);
        EXPECT_EQ(db.value("SELECT count(*) FROM pg_index WHERE indrelid = 'zavodem1'::regclass AND indisvalid"), "3");
    }
    ASSERT_EQ(db.exec("ALTER TABLE zavodem1 ADD COLUMN extra text"), "");
    rt::testing::Headless ui;
    std::int64_t records = -2;
    check(ui, records);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Invalid File");
    EXPECT_EQ(ui.messageBox()->text,
              "Error: (Invalid Record Declaration (47)) accessing ZAVODEM1.  Press OK to end this application.");
    ui.answer(rt::Button::Ok);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->text, "Invalid File!");
    ui.answer(rt::Button::Ok);
    EXPECT_TRUE(ui.halted());
    EXPECT_EQ(db.value("SELECT count(*) FROM zavodem1"), "2"); // left as it was
}

} // namespace
