#include <gtest/gtest.h>

#include <chrono>

#include "BatonWaits.h"
#include "Items.h"
#include "Station.h"
#include "StoreUnderTest.h"
#include "core/Errors.h"
#include "core/LogicalThreads.h"
#include "core/Events.h"
#include "core/MessageBoxes.h"
#include "testing/Headless.h"

using rt::DataFile;
using Error = rt::Error;

namespace {

class TwoFiles : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override
    {
        store.emplace(GetParam(), dir.path());
        for (DataFile* f : {&items(), &others()}) {
            f->create();
            f->open();
            ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        }
    }
    void TearDown() override
    {
        rt::rollback();
        items().close();
        others().close();
    }
    void addToBoth(std::string_view name)
    {
        setItem(name, 1);
        items().add();
        others().add();
    }
    Station station(const char* command, const char* argument = nullptr)
    {
        std::vector<std::string> args = {command};
        if (argument)
            args.emplace_back(argument);
        return Station(otherStation(store->location(), args));
    }
    // What each driver says when another station holds what this one wants: SQLite's
    // SQLITE_BUSY, the server's lock_not_available.
    void expectLockedOut() const
    {
        EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
        if (store->isServer())
            EXPECT_EQ(rt::fileErrorCode(), "55P03") << rt::fileError();
        else
            EXPECT_EQ(std::stoi(rt::fileErrorCode()) & 0xFF, 5) << rt::fileError();
    }

    TempDir dir;
    std::optional<StoreUnderTest> store;
};
INSTANTIATE_TEST_SUITE_P(Drivers, TwoFiles, BothDrivers, driverName);

TEST_P(TwoFiles, ATransactionWritesBothFilesOrNeither)
{
    rt::logout(2, {&items(), &others()});
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    EXPECT_TRUE(rt::inTransaction());
    addToBoth("rolled back");
    rt::logout(2, {&items()});
    EXPECT_EQ(rt::errorCode(), Error::TransactionActive);
    rt::rollback();
    EXPECT_FALSE(rt::inTransaction());
    EXPECT_EQ(items().records(), 0);
    EXPECT_EQ(others().records(), 0);

    rt::logout(2, {&items(), &others()});
    addToBoth("kept");
    rt::commit();
    EXPECT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(items().records(), 1);
    EXPECT_EQ(others().records(), 1);
}

// What another station's transaction keeps from this one until it ends: on SQLite both files
// (its write lock), on the server only the records it wrote, so this station's own writes go on.
TEST_P(TwoFiles, AnotherStationsTransactionHoldsWhatItWroteUntilItEnds)
{
    addToBoth("first");
    for (const char* ending : {"rollback", "commit"}) {
        SCOPED_TRACE(ending);
        const std::int64_t before = items().records();
        Station other = station("hold-items", ending);
        ASSERT_EQ(other.readLine(), "holding");

        for (DataFile* file : {&items(), &others()}) {
            file->set();
            file->next();
            ASSERT_EQ(itemName(), "first");
            const std::string first = file->position(file->key("ITM:NAME"));
            rt::logout(0, {file});
            if (store->isServer()) {
                EXPECT_EQ(rt::errorCode(), 0) << rt::fileError();
                setItem("mine", 2);
                file->add();
                EXPECT_EQ(rt::errorCode(), 0) << "an add waits for no one: " << rt::fileError();
                file->reget(file->key("ITM:NAME"), first);
                expectLockedOut(); // the record the other station changed
            } else {
                expectLockedOut();
                // Nothing that follows the failed start may write outside a transaction.
                setItem("mine", 2);
                file->add();
                EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
            }
            rt::rollback();
            EXPECT_EQ(rt::errorCode(), 0);
        }
        // Reading goes on while the other station holds the files.
        EXPECT_EQ(items().records(), before);

        EXPECT_EQ(other.finish(), 0);
        rt::logout(0, {&items(), &others()});
        EXPECT_EQ(rt::errorCode(), 0) << rt::fileError();
        rt::rollback();
        EXPECT_EQ(items().records(), before + (ending[0] == 'c' ? 1 : 0));
        EXPECT_EQ(others().records(), items().records());
    }
}

// While a procedure waits for another station's lock, the windows and the other procedures go
// on: the wait lets the baton go.
TEST_P(TwoFiles, WaitingForAnotherStationsLockLetsTheWindowsGoOn)
{
    // The record the other station changes: on the server, what this station waits for.
    addToBoth("first");
    items().set();
    items().next();
    const std::string first = items().position(items().key("ITM:NAME"));
    Station other = station("hold-items", "rollback");
    ASSERT_EQ(other.readLine(), "holding");
    rt::testing::Headless ui;
    bool over = false;
    int error = 0;
    std::chrono::milliseconds waited{0};
    {
        rt::BatonGuard guard;
        rt::start([&] {
            const auto asked = std::chrono::steady_clock::now();
            rt::logout(2, {&items()});
            if (rt::errorCode() == 0)
                items().reget(items().key("ITM:NAME"), first);
            error = rt::errorCode();
            waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
            rt::rollback();
            over = true;
        });
    }
    const BatonWaits waits = watchBaton([&] { return over; }, std::chrono::seconds(30));
    ASSERT_TRUE(waits.over);
    RecordProperty("longest_baton_wait_ms", static_cast<int>(waits.longest.count()));
    EXPECT_EQ(error, Error::FileSystemError) << "the other station's lock was not in the way";
    EXPECT_GE(waited.count(), 1500) << "the procedure did not wait for the lock";
    EXPECT_LT(waits.longest.count(), 100) << "the front end waited " << waits.longest.count()
                                          << " ms for the baton while a procedure waited " << waited.count()
                                          << " ms for a lock";
    EXPECT_EQ(other.finish(), 0);
}

TEST_P(TwoFiles, ReadsSeeAnotherStationsRecordsAtOnce)
{
    for (const char* name : {"anna", "carl"}) {
        setItem(name, 1);
        items().add();
    }
    const rt::FileKey& byName = items().key("ITM:NAME");
    items().set(byName);
    items().next();
    ASSERT_EQ(itemName(), "anna");
    Station other = station("add-item", "bert");
    ASSERT_EQ(other.readLine(), "done");
    items().next();
    EXPECT_EQ(itemName(), "bert");
}

// Reads together hold the files only while the thread runs: a message box lets them go, so
// another station writes while it is up, and the reads after it see that write. The thread's
// own write inside them is written at once, and a transaction can begin.
TEST_P(TwoFiles, ReadsTogetherLetGoOfTheFilesWhenTheThreadWaits)
{
    for (const char* name : {"anna", "carl"}) {
        setItem(name, 1);
        items().add();
    }
    const rt::FileKey& byName = items().key("ITM:NAME");
    rt::testing::Headless ui;
    std::vector<std::string> seen;
    int transactionError = -1;
    ui.start([&] {
        const rt::ReadTogether reads;
        items().set(byName);
        items().next();
        seen.push_back(itemName());
        rt::message("Waiting", "Test");
        items().next();
        seen.push_back(itemName());
        setItem("dora", 1);
        items().add();
        rt::logout(2, {&items()});
        transactionError = rt::errorCode();
        rt::commit();
    });
    ASSERT_NE(ui.messageBox(), nullptr);
    {
        Station other = station("add-item", "bert");
        EXPECT_EQ(other.readLine(), "done") << "the box is up: the files are free";
    }
    ui.answer(rt::Button::Ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"anna", "bert"}));
    EXPECT_EQ(transactionError, 0);
    items().set(byName);
    std::vector<std::string> stored;
    for (items().next(); rt::errorCode() == 0; items().next())
        stored.push_back(itemName());
    EXPECT_EQ(stored, (std::vector<std::string>{"anna", "bert", "carl", "dora"}));
}

// A write that failed and was rolled back is tried again on the record it was on: the rollback
// brings the current record back with the files.
TEST_P(TwoFiles, ARollbackGivesBackTheRecordThatWasCurrent)
{
    const rt::FileKey& byName = items().key("ITM:NAME");
    for (const char* name : {"anna", "bert"})
        addToBoth(name);
    struct Case {
        const char* what;
        void (*inTransaction)(const rt::FileKey& key, const std::string& position);
    } cases[] = {
        {"deleted", [](const rt::FileKey&, const std::string&) { items().remove(); }},
        {"re-read of a record gone", [](const rt::FileKey& key, const std::string&) {
             items().reget(key, "not a position");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        items().set(byName);
        items().next();
        ASSERT_EQ(itemName(), "anna");
        const std::string position = items().position(byName);
        rt::logout(2, {&items()});
        c.inTransaction(byName, position);
        EXPECT_EQ(items().position(byName), "") << "no record is current inside the transaction";
        rt::rollback();
        EXPECT_EQ(items().position(byName), position);
        setItem("anna", 7);
        items().put();
        EXPECT_EQ(rt::errorCode(), 0) << "the record that was current is written";
        items().reget(byName, position);
        EXPECT_EQ(ITM.CODE, 7);
    }
    EXPECT_EQ(items().records(), 2);
}

// The server ends a connection while its transaction runs (as when the network or the server
// goes away): what the transaction wrote is gone, its next write and its commit say so, and the
// thread goes on with a new connection.
TEST(ServerConnection, ALostConnectionRollsBackItsTransactionAndSaysSo)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Postgres, dir.path());
    items().create();
    items().open();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    rt::logout(2, {&items()});
    setItem("lost", 1);
    items().add();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    ASSERT_EQ(store.database().exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                                    store.database().schema() + "' AND pid <> pg_backend_pid()"),
              "");

    setItem("after", 2);
    items().add();
    EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
    const std::string lost = rt::fileError();
    EXPECT_FALSE(lost.empty());
    items().add(); // still the same transaction: refused, never written on a new connection
    EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
    rt::commit();
    EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
    EXPECT_EQ(rt::fileError(), lost);
    EXPECT_FALSE(rt::inTransaction());

    EXPECT_EQ(items().records(), 0);
    rt::logout(2, {&items()});
    items().add();
    rt::commit();
    EXPECT_EQ(rt::errorCode(), 0) << rt::fileError();
    EXPECT_EQ(store.database().value("SELECT string_agg(name, ',') FROM items"), "after");
    items().close();
}

} // namespace
