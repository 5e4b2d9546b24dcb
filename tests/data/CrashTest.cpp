// Another station killed by SIGKILL while it writes: the next open finds the files sound and
// the write either wholly done or not at all. The kill points are the station's own changes of
// the files on disk, one run for each (every state a crash can leave), and a few at random
// moments besides. Each runs twice: on files in the rollback journal the program makes, and on
// files that the sqlite3 shell switched to WAL before every run of the station.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>

#include "ForeignTools.h"
#include "SqliteIntegrity.h"
#include "TestData.h"
#include "data/Warnings.h"
#include "testing/Headless.h"

namespace {

constexpr std::int16_t VictimFamily = 500;
constexpr int VictimRelations = 400;

std::vector<Person> victimAndNeighbour()
{
    Person victim{"Victim", VictimFamily, {}};
    for (int i = 0; i < VictimRelations; ++i)
        victim.relations.push_back("Relation " + std::to_string(1000 + i));
    return {victim, {"Neighbour", VictimFamily + 1, {"Kept 1", "Kept 2"}}};
}

// What a kill can have changed.
struct Snapshot {
    bool victim = false;
    std::string victimAddress;
    std::size_t victimRelations = 0;
    std::size_t neighbourRelations = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    return out << (s.victim ? "victim at " + s.victimAddress : std::string("no victim")) << ", "
               << s.victimRelations << " relations, neighbour " << s.neighbourRelations;
}

Snapshot snapshot()
{
    return lookAtFiles([] {
        Snapshot s;
        s.victim = findPerson("Victim");
        s.victimAddress = s.victim ? rt::clippedText(NPD.ADDR1) : "";
        s.victimRelations = relationsOf(VictimFamily).size();
        s.neighbourRelations = relationsOf(VictimFamily + 1).size();
        return s;
    });
}

bool killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

enum class Journal { Rollback, SwitchedToWal };

class Crash : public ::testing::TestWithParam<Journal> {
protected:
    void SetUp() override
    {
        rt::DataFile::setDirectory(dir.path());
        seed(victimAndNeighbour());
        before = snapshot();
    }
    // The station's command for a write that is killed as `kill` says.
    int runStation(std::vector<std::string> args, const std::string& kill)
    {
        if (GetParam() == Journal::SwitchedToWal)
            switchToWal();
        args.push_back(kill);
        Station station(otherStation(dir.path(), args));
        return station.finish();
    }
    // After a run, killed or not: sound files holding the data before or after the write; the
    // files are laid afresh once the write went through.
    void expectBeforeOrAfter(const Snapshot& after, const std::string& where)
    {
        for (const char* f : {"ZAVODEM1.db", "ZAVODEM2.db"})
            EXPECT_EQ(sqliteIntegrity(dir.file(f)), "ok") << where << ", " << f;
        const Snapshot now = snapshot();
        EXPECT_TRUE(now == before || now == after) << where << ": " << now;
        if (now != before)
            seed(victimAndNeighbour());
    }
    void switchToWal()
    {
        for (const char* f : {"ZAVODEM1.db", "ZAVODEM2.db"}) {
            EXPECT_EQ(foreign::sqlite3(dir.file(f), "PRAGMA journal_mode = WAL;"), "wal\n");
        }
    }
    void expectNoMessageOnOpening() { EXPECT_TRUE(messagesOnOpening().empty()); }

    TempDir dir;
    Snapshot before;
};

struct Write {
    const char* name;
    std::vector<std::string> command; // without the kill point
};

const Write Writes[] = {
    {"cascade delete", {"cascade", "Victim"}},
    {"update rule", {"update", "Victim", "Changed meanwhile"}},
    {"relation insert", {"add-relation", "Victim", "Newcomer"}},
};

INSTANTIATE_TEST_SUITE_P(Journals, Crash, ::testing::Values(Journal::Rollback, Journal::SwitchedToWal),
                         [](const auto& info) {
                             return std::string(info.param == Journal::Rollback ? "Rollback" : "SwitchedToWal");
                         });

TEST_P(Crash, AKillBeforeAnyChangeOfTheFilesLeavesTheWriteWhollyDoneOrNotAtAll)
{
    for (const Write& w : Writes) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(runStation(w.command, "0"), 0);
        const Snapshot after = snapshot();
        ASSERT_NE(after, before);
        seed(victimAndNeighbour());

        int kills = 0;
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 1000) << "the station never finished";
            const int status = runStation(w.command, std::to_string(nth));
            expectBeforeOrAfter(after, "killed before change " + std::to_string(nth));
            if (!killed(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
                break;
            }
            ++kills;
        }
        EXPECT_GT(kills, 2) << "a write changes the files more than twice on its way";
        std::printf("%s: %d kills\n", w.name, kills);
        RecordProperty(std::string(w.name) + " kills", kills);
    }
    expectNoMessageOnOpening();
}

TEST_P(Crash, ACascadeKilledAtRandomMomentsDeletesThePersonWithAllItsRelationsOrNothing)
{
    // How long an uninterrupted cascade takes here; the kills fall anywhere in that time.
    long micros = 0;
    {
        if (GetParam() == Journal::SwitchedToWal)
            switchToWal();
        Station run(otherStation(dir.path(), {"cascade", "Victim", "0"}));
        const std::string line = run.readLine();
        ASSERT_EQ(line.rfind("done ", 0), 0u) << line;
        micros = std::stol(line.substr(5));
    }
    const Snapshot after = snapshot();
    ASSERT_FALSE(after.victim);
    seed(victimAndNeighbour());

    std::mt19937 random(20240601);
    std::uniform_int_distribution<long> moment(1, micros + micros / 4);
    int interrupted = 0;
    for (int i = 0; i < 30; ++i) {
        const int status = runStation({"cascade", "Victim"}, std::to_string(moment(random)) + "us");
        interrupted += killed(status);
        expectBeforeOrAfter(after, "kill " + std::to_string(i));
    }
    expectNoMessageOnOpening();
    std::printf("random moments: %d of 30 kills landed while the cascade ran\n", interrupted);
    RecordProperty("interrupted", interrupted);
}

} // namespace
