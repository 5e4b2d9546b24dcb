// The connection to the server lost in the middle of a change: a commit whose answer never came
// is told as what the server holds (saved, or not saved), and a statement the server ends is
// told in its own short words, after which the same step works on a new connection.
#include <gtest/gtest.h>

#include "CuttingProxy.h"
#include "TestData.h"
#include "TestDatabase.h"
#include "core/Events.h"
#include "data/Integrity.h"
#include "files/StoreChoice.h"

namespace {

using Cut = CuttingProxy::Cut;

// The test's data on the server, reached through a proxy that can cut the connection.
class ThroughProxy {
public:
    explicit ThroughProxy(const std::vector<Person>& people) : proxy_(database_.url())
    {
        rt::DataFile::setDirectory(dir_.path());
        std::string message;
        if (!rt::files::chooseStore(proxy_.url(), message))
            throw std::runtime_error(message);
        seed(people);
    }
    ~ThroughProxy()
    {
        std::string message;
        rt::files::chooseStore("", message);
    }
    CuttingProxy& proxy() { return proxy_; }
    const TestDatabase& database() const { return database_; }
    std::string addressOf(const std::string& name) const
    {
        return database_.value("SELECT addr1 FROM zavodem1 WHERE name = '" + name + "'");
    }

private:
    TempDir dir_;
    TestDatabase database_;
    CuttingProxy proxy_;
};

const std::string Lost = "the connection to the database server was lost before the change was saved (08006)";

struct LostAnswer {
    const char* name;
    Cut cut;
    bool saved;
};

void PrintTo(const LostAnswer& c, std::ostream* os) { *os << c.name; }

class LostCommitAnswer : public ::testing::TestWithParam<LostAnswer> {};

INSTANTIATE_TEST_SUITE_P(Cuts, LostCommitAnswer,
                         ::testing::Values(LostAnswer{"TheCommitReachedTheServer", Cut::AfterCommitSent, true},
                                           LostAnswer{"TheCommitNeverReachedIt", Cut::BeforeCommitSent, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The people update rule: saved is success with no word; not saved is warning 15 saying so.
TEST_P(LostCommitAnswer, TheUpdateRuleTellsWhatTheServerHolds)
{
    ThroughProxy store({{"Anna", 1, {}}, {"Bert", 2, {}}});
    rt::testing::Headless ui;
    int result = -1;
    ui.start([&] {
        zavo::usePeopleFile();
        findPerson("Anna");
        const PeopleRecord saved = NPD;
        rt::assignText(NPD.ADDR1, "2 New Street");
        store.proxy().arm(GetParam().cut);
        result = zavo::peopleUpdateRule(&saved, sizeof saved);
        zavo::releasePeopleFile();
    });
    if (!GetParam().saved) {
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Update Operation Error");
        EXPECT_EQ(ui.messageBox()->text, "An error (" + Lost +
                                             ") was experienced when attempting to update a record from the file.  "
                                             "Probable Cause: ZAVODEM1.");
        ui.answer(rt::Button::Ok);
    }
    EXPECT_EQ(ui.messageBox(), nullptr);
    EXPECT_TRUE(store.proxy().hasCut()) << "the connection was never cut";
    EXPECT_EQ(result, GetParam().saved ? 0 : 1);
    EXPECT_EQ(store.addressOf("Anna"), GetParam().saved ? "2 New Street" : "1 High Street");
}

// A record added outside a transaction (as the forms add) is a transaction of its own on the
// server, so a lost answer is asked after the same way.
TEST_P(LostCommitAnswer, ALoneAddTellsWhatTheServerHolds)
{
    ThroughProxy store({{"Anna", 1, {}}});
    rt::testing::Headless ui;
    int error = -1;
    std::string driverText;
    ui.start([&] {
        zavo::usePeopleFile();
        clear(NPD);
        rt::assignText(NPD.NAME, "Carl");
        rt::assignText(NPD.ADDR1, "3 Added Street");
        NPD.FAMILYNBR = 3;
        store.proxy().arm(GetParam().cut);
        zavo::peopleFile().add();
        error = rt::errorCode();
        driverText = rt::fileError() + " (" + rt::fileErrorCode() + ")";
        zavo::releasePeopleFile();
    });
    EXPECT_TRUE(store.proxy().hasCut()) << "the connection was never cut";
    if (GetParam().saved) {
        EXPECT_EQ(error, 0) << driverText;
    } else {
        EXPECT_EQ(error, rt::Error::FileSystemError);
        EXPECT_EQ(driverText, Lost);
    }
    EXPECT_EQ(store.database().value("SELECT count(*) FROM zavodem1 WHERE name = 'Carl'"),
              GetParam().saved ? "1" : "0");
}

// The server ends the cascade's connection in the middle (an administrator's termination): the
// warning carries the server's primary message and SQLSTATE, not libpq's whole text; nothing
// of the cascade stays; the same delete then works on a new connection.
TEST(ServerOutage, ACascadeTheServerEndsIsToldInItsWordsAndWorksOnceMore)
{
    ThroughProxy store({{"Anna", 1, {"Anna 1", "Anna 2"}}, {"Bert", 2, {"Bert 1"}}});
    ASSERT_EQ(store.database().exec("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); "
                                    "RETURN OLD; END $$; "
                                    "CREATE TRIGGER cut BEFORE DELETE ON zavodem2 FOR EACH ROW EXECUTE FUNCTION cut()"),
              "");
    rt::testing::Headless ui;
    std::vector<int> results;
    ui.start([&] {
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        for (int attempt = 0; attempt < 2; ++attempt) {
            findPerson("Anna");
            results.push_back(zavo::peopleDeleteRule());
        }
        zavo::releaseRelationsFile();
        zavo::releasePeopleFile();
    });
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Delete Operation Error");
    EXPECT_EQ(ui.messageBox()->text, "An error (terminating connection due to administrator command (57P01)) was "
                                     "experienced when attempting to delete a record from the file ZAVODEM1.");
    EXPECT_EQ(store.database().value("SELECT count(*) FROM zavodem2"), "3") << "a part of the cascade stayed";
    ASSERT_EQ(store.database().exec("DROP TRIGGER cut ON zavodem2"), "");
    ui.answer(rt::Button::Ok);
    EXPECT_EQ(ui.messageBox(), nullptr);
    EXPECT_EQ(results, (std::vector<int>{1, 0}));
    EXPECT_EQ(store.database().value("SELECT count(*) FROM zavodem1 WHERE name = 'Anna'"), "0");
    EXPECT_EQ(store.database().value("SELECT string_agg(childname, ',') FROM zavodem2"), "Bert 1");
}

} // namespace
