// Tables on the server that an administrator changed with psql: the file check keeps what is
// ordinary administration (a comment, an index of their own), refuses a table it cannot use
// and leaves it as it is, tells a role the rights it lacks, and stations that start together
// on an empty server all start.
#include <gtest/gtest.h>

#include <memory>

#include "StoreUnderTest.h"
#include "TestData.h"
#include "core/Events.h"
#include "data/Warnings.h"
#include "files/StoreChoice.h"
#include "testing/Headless.h"

namespace {

// Runs SQL through the real psql as an administrator would; its exit status.
int psql(const std::string& url, const std::string& sql)
{
    Station run({PSQL, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", url, "-c", sql});
    const int status = run.finish();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file check of the people file on a thread of the program; the messages it showed (each
// answered with `answer`) and whether the program was halted.
struct Checked {
    std::vector<std::string> messages;
    bool halted = false;
    std::int64_t records = -1;
};
Checked checkPeople(int answer = rt::Button::Ok, bool relationsToo = false)
{
    rt::testing::Headless ui;
    Checked seen;
    ui.start([&] {
        zavo::standardFileCheck(zavo::peopleFile());
        if (relationsToo)
            zavo::standardFileCheck(zavo::relationsFile());
        seen.records = zavo::peopleFile().records();
        zavo::peopleFile().close();
        zavo::relationsFile().close();
    });
    while (ui.messageBox()) {
        seen.messages.push_back(ui.messageBox()->text);
        ui.answer(answer);
    }
    seen.halted = ui.halted();
    return seen;
}

class ServerSchema : public ::testing::Test {
protected:
    void SetUp() override { seed({{"Anna", 1, {"Anna 1"}}, {"Bert", 2, {"Bert 1", "Bert 2"}}}); }
    std::string value(const std::string& sql) const { return store.database().value(sql); }

    TempDir dir;
    StoreUnderTest store{Driver::Postgres, dir.path()};
};

// A comment on the table and an index of the administrator's own are no damage: the program
// opens the table without a word, and a rebuild of its keys leaves both where they are.
TEST_F(ServerSchema, AnAdministratorsCommentAndIndexAreKept)
{
    ASSERT_EQ(psql(store.location(), "COMMENT ON TABLE zavodem1 IS 'our customers'; "
                                     "CREATE INDEX by_town ON zavodem1 (addr2)"),
              0);
    Checked opened = checkPeople();
    EXPECT_TRUE(opened.messages.empty()) << opened.messages.front();
    EXPECT_EQ(opened.records, 2);

    ASSERT_EQ(psql(store.location(), "DROP INDEX zavodem1_key1"), 0);
    const Checked rebuilt = checkPeople(rt::Button::Yes);
    ASSERT_EQ(rebuilt.messages.size(), 1u);
    EXPECT_EQ(rebuilt.messages[0], "ZAVODEM1 key file is invalid.  Do you want to rebuild the key?");
    EXPECT_FALSE(rebuilt.halted);
    EXPECT_EQ(rebuilt.records, 2);
    EXPECT_EQ(value("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'by_town'"), "1");
    EXPECT_EQ(value("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'zavodem1_key1'"), "1");
    EXPECT_EQ(value("SELECT obj_description('zavodem1'::regclass, 'pg_class')"), "our customers");
    EXPECT_TRUE(checkPeople().messages.empty());
}

// A table partitioned by the administrator is no table the program can use: it says so and
// ends, and every row stays where it was.
TEST_F(ServerSchema, ATablePartitionedByAnAdministratorIsRefusedAndLeftAsItIs)
{
    ASSERT_EQ(psql(store.location(),
                   "DROP TABLE zavodem2; "
                   "CREATE TABLE zavodem2 (id bigint GENERATED ALWAYS AS IDENTITY, familynbr smallint NOT NULL, "
                   "childname text NOT NULL) PARTITION BY RANGE (familynbr); "
                   "CREATE TABLE zavodem2_all PARTITION OF zavodem2 DEFAULT; "
                   "INSERT INTO zavodem2 (familynbr, childname) SELECT n % 30, 'Child ' || n FROM generate_series(1, 57) n"),
              0);
    const Checked refused = checkPeople(rt::Button::Ok, true);
    ASSERT_EQ(refused.messages.size(), 2u);
    EXPECT_EQ(refused.messages[0], "File (ZAVODEM2) could not be opened.  Error: zavodem2 is a partitioned table, which "
                                   "the program cannot use (42809).");
    EXPECT_EQ(refused.messages[1], "Disk Error");
    EXPECT_TRUE(refused.halted);
    EXPECT_EQ(value("SELECT count(*) FROM zavodem2"), "57");
    EXPECT_EQ(value("SELECT count(*) FROM zavodem1"), "2");
}

// A login role is told, at the file check, which right on the table it lacks, in the server's
// words; with the rights to read and write it starts without a word.
TEST_F(ServerSchema, ARoleIsToldTheRightsItLacks)
{
    const std::string role = "clerk_" + store.database().schema();
    ASSERT_EQ(psql(store.location(), "CREATE ROLE " + role + " LOGIN; GRANT USAGE ON SCHEMA " +
                                         store.database().schema() + " TO " + role),
              0);
    std::string asRole = store.location();
    asRole.replace(asRole.find("zavo@"), 4, role);
    struct Case {
        const char* grant;
        const char* message; // empty: none
    };
    const Case cases[] = {
        {"", "File (ZAVODEM1) could not be opened.  Error: permission denied for table zavodem1 (42501)."},
        {"GRANT SELECT ON zavodem1 TO ", "File (ZAVODEM1) could not be opened.  Error: permission denied for table "
                                         "zavodem1 (42501)."},
        {"GRANT INSERT, UPDATE, DELETE ON zavodem1 TO ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grant);
        if (*c.grant) {
            ASSERT_EQ(psql(store.location(), c.grant + role), 0);
        }
        std::string problem;
        ASSERT_TRUE(rt::files::chooseStore(asRole, problem)) << problem;
        const Checked seen = checkPeople();
        if (*c.message) {
            ASSERT_EQ(seen.messages.size(), 2u);
            EXPECT_EQ(seen.messages[0], c.message);
            EXPECT_TRUE(seen.halted);
        } else {
            EXPECT_TRUE(seen.messages.empty()) << seen.messages.front();
            EXPECT_EQ(seen.records, 2);
        }
        ASSERT_TRUE(rt::files::chooseStore(store.location(), problem)) << problem;
    }
    EXPECT_EQ(psql(store.location(), "DROP OWNED BY " + role + "; DROP ROLE " + role), 0);
}

// Twelve stations started together on an empty server, five times: the first to get there
// makes the tables, the others find them made, and every one starts without a word.
TEST(ServerStart, TwelveStationsStartingTogetherOnAnEmptyServerAllStart)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const TestDatabase db;
        std::vector<std::unique_ptr<Station>> stations;
        for (int i = 0; i < 12; ++i)
            stations.push_back(std::make_unique<Station>(otherStation(db.url(), {"serve"})));
        // With no commands to serve, each opens both files and stops, saying nothing unless a
        // warning stopped it.
        for (auto& s : stations)
            s->endInput();
        for (auto& s : stations) {
            EXPECT_EQ(s->readLine(), "");
            EXPECT_EQ(s->finish(), 0);
        }
        EXPECT_EQ(db.value("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename IN ('zavodem1', 'zavodem2')"), "2");
    }
}

} // namespace
