#include <gtest/gtest.h>

#include <random>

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

// What survived: the victim's presence and how many relations its family still has.
std::pair<bool, std::size_t> survivors()
{
    return lookAtFiles([] { return std::make_pair(findPerson("Victim"), relationsOf(VictimFamily).size()); });
}

TEST(Crash, ACascadeKilledAtAnyMomentDeletesThePersonWithAllItsRelationsOrNothing)
{
    TempDir dir;
    rt::DataFile::setDirectory(dir.path());
    seed(victimAndNeighbour());

    // How long an uninterrupted cascade takes here; the kills fall anywhere in that time.
    long micros = 0;
    {
        Station run(otherStation(dir.path(), {"crash", "Victim", "0"}));
        const std::string line = run.readLine();
        ASSERT_EQ(line.rfind("done ", 0), 0u) << line;
        micros = std::stol(line.substr(5));
    }
    ASSERT_EQ(survivors(), std::make_pair(false, std::size_t(0)));

    std::mt19937 random(20240601);
    std::uniform_int_distribution<long> moment(1, micros + micros / 4);
    int interrupted = 0, completed = 0;
    for (int i = 0; i < 30; ++i) {
        if (!survivors().first)
            seed(victimAndNeighbour());
        Station run(otherStation(dir.path(), {"crash", "Victim", std::to_string(moment(random))}));
        const int status = run.finish();
        WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? ++interrupted : ++completed;

        const auto [present, relations] = survivors();
        EXPECT_EQ(relations, present ? std::size_t(VictimRelations) : 0u) << "after kill " << i;
        const auto kept = lookAtFiles([] { return relationsOf(VictimFamily + 1).size(); });
        EXPECT_EQ(kept, 2u);
    }
    EXPECT_GT(interrupted, 0);

    rt::testing::Headless ui;
    ui.start([] {
        zavo::standardFileCheck(zavo::peopleFile());
        zavo::standardFileCheck(zavo::relationsFile());
        zavo::peopleFile().close();
        zavo::relationsFile().close();
    });
    EXPECT_TRUE(ui.messagesShown().empty());
    RecordProperty("interrupted", interrupted);
    RecordProperty("completed", completed);
}

} // namespace
