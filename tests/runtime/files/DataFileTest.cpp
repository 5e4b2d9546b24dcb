/*
 * Drives one item file through rt::DataFile, stored by SQLite or by Postgres, and checks its
 * order, positions, writes and errors. The fixtures create the file in a fresh store and open it;
 * tests then pass records through the shared buffer ITM. Calls such as set and reset choose a
 * place, and next or previous reads a record from there into ITM. Each outcome is left in
 * rt::errorCode, so it has to be checked before another file call. The later fixtures close a
 * filled file, spoil it from outside, and expect open to refuse it and build to repair what can be
 * repaired.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "Items.h"
#include "Station.h"
#include "StoreUnderTest.h"
#include "TextWidths.h"
#include "core/Errors.h"

using rt::DataFile;
using Error = rt::Error;

namespace {

// The item file, created empty in the store of `driver` and opened.
class ItemFileBase : public ::testing::Test {
protected:
    // The store has to exist before the file is touched, and create has to come before open,
    // because open reports a missing file instead of making one. A failed assertion here leaves
    // this helper alone; the test body is kept from running because the helper is called from
    // SetUp.
    void startFiles(Driver driver)
    {
        store.emplace(driver, dir.path());
        items().create();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        items().open();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    }
    // Runs while store and dir still exist, since the test framework calls it before it destroys
    // the fixture. Several tests have already closed the file by then, so closing twice has to be
    // harmless.
    void TearDown() override { items().close(); }

    const rt::FileKey& byName() const { return items().key("ITM:NAME"); }
    // Orders by code first and by name within equal codes.
    const rt::FileKey& byCode() const { return items().key("ITM:CODE_NAME"); }

    // Overwrites ITM with the new item before storing it, so whatever was read there earlier is
    // gone. The added record becomes the current one.
    void add(std::string_view name, std::int16_t code = 0, std::string_view note = "")
    {
        setItem(name, code, note);
        items().add();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    }
    void addAll(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            add(n);
    }
    // Reads in `direction` until the end; the names read.
    std::vector<std::string> readAll(void (DataFile::*direction)() = &DataFile::next)
    {
        // Starts from wherever the file's place is, so callers set a place first. It leaves the
        // place past the last record read, from where the opposite direction can go on.
        std::vector<std::string> names;
        for (;;) {
            (items().*direction)();
            if (rt::errorCode() != 0)
                break;
            names.push_back(itemName());
        }
        // The loop stops at whatever error comes; this tells the ordinary end from a failed read,
        // which would otherwise pass as a short list.
        EXPECT_EQ(rt::errorCode(), Error::EndOfFile);
        return names;
    }
    // Scans from the start of the key and returns the position of the first match. Callers also
    // rely on what it leaves behind: the found record is current and in ITM, and the next read
    // continues after it.
    std::string positionOf(std::string_view name, const rt::FileKey& key)
    {
        items().set(key);
        for (items().next(); rt::errorCode() == 0; items().next())
            if (itemName() == name)
                return items().position(key);
        ADD_FAILURE() << name << " not found";
        return {};
    }
    using Names = std::vector<std::string>;

    // Declared before the store, so the store is destroyed first and its folder is still there at
    // that moment.
    TempDir dir;
    // Optional because the driver is known only once SetUp runs, after the fixture has been
    // constructed.
    std::optional<StoreUnderTest> store;
};

// The driver's cases, run against each driver.
class ItemFile : public ItemFileBase, public ::testing::WithParamInterface<Driver> {
protected:
    void SetUp() override { startFiles(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Drivers, ItemFile, BothDrivers, driverName);

// Cases about SQLite's files themselves.
class SqliteItemFile : public ItemFileBase {
protected:
    void SetUp() override { startFiles(Driver::Sqlite); }
};

// Starts with a store in which no file has been created, unlike the item file fixtures, so the
// failing first open can be tested.
class FreshStore : public ::testing::TestWithParam<Driver> {};
INSTANTIATE_TEST_SUITE_P(Drivers, FreshStore, BothDrivers, driverName);

TEST_P(FreshStore, MissingFileThenCreatedThenAlreadyOpen)
{
    TempDir dir;
    const StoreUnderTest store(GetParam(), dir.path());
    auto stored = [&] {
        // to_regclass yields null for a table that does not exist, so the query answers t or f
        // without an error in either state.
        return store.isServer() ? store.database().value("SELECT to_regclass('items') IS NOT NULL") == "t"
                                : std::filesystem::exists(dir.file("ITEMS.db"));
    };
    items().open();
    EXPECT_EQ(rt::errorCode(), Error::FileNotFound);
    EXPECT_FALSE(items().isOpen());
    items().next();
    EXPECT_EQ(rt::errorCode(), Error::FileNotOpen);

    items().create();
    EXPECT_EQ(rt::errorCode(), 0) << rt::fileError();
    EXPECT_TRUE(stored());
    items().open();
    EXPECT_EQ(rt::errorCode(), 0) << rt::fileError();
    // A second open is reported as an error, yet it leaves the file open and usable, as the next
    // checks show.
    items().open();
    EXPECT_EQ(rt::errorCode(), Error::FileAlreadyOpen);
    EXPECT_TRUE(items().isOpen());
    EXPECT_EQ(items().name(), "ITEMS");
    EXPECT_EQ(items().records(), 0);
    items().close();
    EXPECT_FALSE(items().isOpen());
    EXPECT_EQ(std::filesystem::exists(dir.file("ITEMS.db")), !store.isServer()); // a server store writes no file
}

TEST_P(ItemFile, KeyOrderIgnoresAsciiCaseAndKeepsEqualEntriesInFileOrder)
{
    addAll({"smith", "Adams", "SMITH", "jones", "baker"});
    EXPECT_EQ(items().records(), 5);

    items().set(byName());
    // smith comes before SMITH because the two are equal in the key and smith was added first.
    EXPECT_EQ(readAll(), (Names{"Adams", "baker", "jones", "smith", "SMITH"}));
    items().previous(); // past the end, reading backward starts at the last entry
    EXPECT_EQ(itemName(), "SMITH");

    items().set(byName());
    EXPECT_EQ(readAll(&DataFile::previous), (Names{"SMITH", "smith", "jones", "baker", "Adams"}));
    items().next(); // before the start, reading forward starts at the first
    EXPECT_EQ(itemName(), "Adams");

    // Without a key, the records are read in the order they were added.
    items().set();
    EXPECT_EQ(readAll(), (Names{"smith", "Adams", "SMITH", "jones", "baker"}));
}

TEST_P(ItemFile, FromBufferStartsAtTheFirstEntryNotBelowIt)
{
    add("smith", 2);
    add("Adams", 1);
    add("jones", 2);
    add("baker", 3);
    struct Case {
        const char* name;
        std::int16_t code;
        bool byCode;
        const char* expected; // empty: end of file
    };
    // By code and name the entries are Adams 1, jones 2, smith 2, baker 3. Starting at k with code
    // 2 passes jones and finds smith; t with code 2 passes both and goes on to baker under code 3;
    // code 4 lies past the end. The code -32768 is the lowest a 16-bit field holds, so it starts
    // at the very first entry.
    const Case cases[] = {
        {"m", 0, false, "smith"},   {"M", 0, false, "smith"}, {"J", 0, false, "jones"}, {"", 0, false, "Adams"},
        {"zz", 0, false, ""},       {"ADAMS", 0, false, "Adams"},
        {"", 2, true, "jones"},     {"k", 2, true, "smith"},  {"t", 2, true, "baker"},  {"", 4, true, ""},
        {"", -32768, true, "Adams"},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, since the read below replaces the buffer with the record it
        // finds.
        setItem(c.name, c.code);
        items().setFromBuffer(c.byCode ? byCode() : byName());
        items().next();
        if (*c.expected) {
            EXPECT_EQ(rt::errorCode(), 0) << c.name << "/" << c.code;
            EXPECT_EQ(itemName(), c.expected) << c.name << "/" << c.code;
        } else {
            EXPECT_EQ(rt::errorCode(), Error::EndOfFile) << c.name << "/" << c.code;
        }
    }
}

TEST_P(ItemFile, ResetOnAPositionReadsItsRecordEitherWay)
{
    addAll({"anna", "bert", "bert", "carl", "dora"});
    const std::string secondBert = positionOf("bert", byName()); // the first bert found
    // Goes on from the record positionOf stopped at, so it reaches the second of the two equal
    // names. Their positions must differ although their key values do not.
    items().next();
    ASSERT_EQ(itemName(), "bert");
    const std::string laterBert = items().position(byName());
    ASSERT_NE(secondBert, laterBert);

    items().reset(byName(), laterBert);
    items().next();
    EXPECT_EQ(itemName(), "bert");
    EXPECT_EQ(items().position(byName()), laterBert);
    items().next();
    EXPECT_EQ(itemName(), "carl");

    items().reset(byName(), laterBert);
    // After a reset the first read gives the record of the position itself in either direction;
    // the read after that moves on to its neighbour.
    items().previous();
    EXPECT_EQ(items().position(byName()), laterBert);
    items().previous();
    EXPECT_EQ(items().position(byName()), secondBert);

    // A position kept in a blank-padded field of 512 characters is the same position.
    items().reget(byName(), rt::padded(secondBert, 512));
    EXPECT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(items().position(byName()), secondBert);
    EXPECT_LE(secondBert.size(), 255u);
}

TEST_P(ItemFile, ResetOnADeletedRecordLandsWhereItWasAndRegetFails)
{
    addAll({"anna", "bert", "carl", "dora"});
    const std::string carl = positionOf("carl", byName());
    // Taken before the removal, while carl is still current: a record has a separate position for
    // each key.
    const std::string carlByCode = items().position(byCode());
    items().remove();
    ASSERT_EQ(rt::errorCode(), 0);

    // The place of the deleted carl lies between bert and dora, so reading forward finds dora and
    // reading backward finds bert.
    items().reset(byName(), carl);
    items().next();
    EXPECT_EQ(itemName(), "dora");
    items().reset(byName(), carl);
    items().previous();
    EXPECT_EQ(itemName(), "bert");
    items().reset(byCode(), carlByCode);
    items().next();
    EXPECT_EQ(itemName(), "dora");

    items().reget(byName(), carl);
    EXPECT_EQ(rt::errorCode(), Error::RecordNotFound);
    EXPECT_EQ(itemName(), "dora"); // the buffer is left as it was
    // ...and no record is current: a delete now must not remove dora, the record read before.
    items().remove();
    EXPECT_NE(rt::errorCode(), 0);
    EXPECT_EQ(items().records(), 3);

    // Texts that do not lead to a record are answered like the position of a deleted one, with the
    // same error.
    for (const char* bad : {"", "garbage", "2:zz|1", "1:616e6e61"}) {
        items().reget(byName(), bad);
        EXPECT_EQ(rt::errorCode(), Error::RecordNotFound) << bad;
    }
}

TEST_P(ItemFile, WritesGoToTheCurrentRecord)
{
    // Nothing has been read or added yet, so neither writing nor removing has a record to work on.
    items().put();
    EXPECT_EQ(rt::errorCode(), Error::RecordNotAvailable);
    items().remove();
    EXPECT_EQ(rt::errorCode(), Error::RecordNotAvailable);

    add("anna", 1, "first");
    EXPECT_FALSE(items().position(byName()).empty());
    add("bert", 2);
    // Makes anna current again and brings her values into ITM, so the put below changes her and
    // not bert, who was added last.
    const std::string anna = positionOf("anna", byName());
    rt::assignText(ITM.NOTE, "changed");
    items().put();
    EXPECT_EQ(rt::errorCode(), 0);
    // Reads the record back from the store, which proves the note was written and not just left in
    // the buffer.
    items().reget(byName(), anna);
    EXPECT_EQ(rt::clippedText(ITM.NOTE), "changed");

    // A duplicate is another entry with equal values; the current record is not its own.
    EXPECT_FALSE(items().duplicate(byName()));
    // BERT equals the stored bert by name, as case is ignored. By code it is 1 with BERT, while
    // the stored entries are 1 with anna and 2 with bert, so that key has no equal.
    setItem("BERT", 1);
    EXPECT_TRUE(items().duplicate(byName()));
    EXPECT_FALSE(items().duplicate(byCode()));
    EXPECT_EQ(rt::errorCode(), 0);

    // Afterwards the record has no position and cannot be written, though nothing in the file has
    // changed.
    items().forgetCurrent();
    EXPECT_EQ(items().position(byName()), "");
    items().put();
    EXPECT_EQ(rt::errorCode(), Error::RecordNotAvailable);

    items().reget(byName(), anna);
    items().remove();
    EXPECT_EQ(rt::errorCode(), 0);
    EXPECT_EQ(items().records(), 1);
    // The removal above left no current record, so a second one is refused and the remaining
    // record stays.
    items().remove();
    EXPECT_EQ(rt::errorCode(), Error::RecordNotAvailable);
}

TEST_P(ItemFile, BytesIsTheFileSizeUntilAReadThenTheRecordSize)
{
    add("anna");
    items().set();
    // Asks the store itself for the size: the server for its table, the file system for the SQLite
    // file.
    const std::int64_t stored = store->isServer()
                                    ? std::stoll(store->database().value("SELECT pg_table_size('items')"))
                                    : std::int64_t(std::filesystem::file_size(dir.file("ITEMS.db")));
    EXPECT_EQ(items().bytes(), stored);
    items().next();
    // Name, code and note take 12, 2 and 8 bytes, 22 in all.
    EXPECT_EQ(items().bytes(), 12 + 2 + 8) << "the declared record, a byte a character";
    // Setting a place ends the state in which a record has just been read, so the size of the
    // whole file is given again.
    items().set();
    EXPECT_GT(items().bytes(), 22);
}

TEST_P(ItemFile, TextIsStoredByteForByteWithinItsWidth)
{
    struct Case {
        const char* given;
        const char* stored; // the field's text once assigned, trailing blanks removed
    };
    const Case cases[] = {
        {"O'Brien", "O'Brien"},
        {"\"quoted\"", "\"quoted\""},
        {"x'); DROP--", "x'); DROP--"},
        {"a%_\\*?", "a%_\\*?"},
        {"exactly12chr", "exactly12chr"},
        {"longer than twelve", "longer than "},
        {"abcdefghijk\xC3\xA9", "abcdefghijk\xC3\xA9"}, // the width counts characters, not bytes
        {"Zo\xC3\xAB \xC3\x85ngstr", "Zo\xC3\xAB \xC3\x85ngstr"},
        {"  lead", "  lead"},
    };
    for (const Case& c : cases)
        add(c.given, 7, "'; --");
    // The cases were added in this order, so reading in file order pairs each record with its
    // case.
    items().set();
    for (const Case& c : cases) {
        items().next();
        ASSERT_EQ(rt::errorCode(), 0);
        Item expected;
        rt::assignText(expected.NAME, c.stored);
        expected.CODE = 7;
        rt::assignText(expected.NOTE, "'; --");
        // Compares the whole record, so what fills a field after its text has to agree too, not
        // just the visible part.
        EXPECT_EQ(std::memcmp(&ITM, &expected, sizeof(Item)), 0) << c.given;
    }
    // The same quoting matters when the text is a search value and not one being stored.
    setItem("x'); DROP--", 0);
    items().setFromBuffer(byName());
    items().next();
    EXPECT_EQ(itemName(), "x'); DROP--");
}

TEST_P(ItemFile, QuickScanReadsAheadWithoutChangingWhatIsRead)
{
    // 37 and 100 share no factor, so the remainders run through 0 to 99 once each: the names are
    // distinct but added out of order, as n1000, n1037, n1074, n1011.
    for (int i = 0; i < 100; ++i)
        add("n" + std::to_string(1000 + (i * 37) % 100), std::int16_t(i));
    items().set(byName());
    const Names plain = readAll();
    ASSERT_EQ(plain.size(), 100u);

    // The answer is the setting before the call, hence off and then on; an unknown setting gives
    // an empty answer.
    EXPECT_EQ(items().send("QUICKSCAN=on"), "off");
    EXPECT_EQ(items().send("QUICKSCAN=on"), "on");
    EXPECT_EQ(items().send("NOSUCH=1"), "");
    items().set(byName());
    EXPECT_EQ(readAll(), plain);

    // Turning back mid-way reads from the record last read, not from what was read ahead.
    items().set(byName());
    for (int i = 0; i < 10; ++i)
        items().next();
    // Ten reads end on plain[9], so one step back is plain[8], however far the driver has read
    // ahead.
    items().previous();
    EXPECT_EQ(itemName(), plain[8]);

    // A write of this program is seen by the next read even while reading ahead.
    items().set(byName());
    items().next();
    items().next(); // plain[1]; plain[2...] are read ahead
    // This search moves the file's place, so the reset and read below are needed to make the third
    // record current again before it is removed.
    const std::string thirdPosition = positionOf(plain[2], byName());
    items().reset(byName(), thirdPosition);
    items().next();
    items().remove();
    items().set(byName());
    items().next();
    items().next();
    items().next();
    // With plain[2] removed, the third read from the start gives plain[3]; rows read ahead earlier
    // must not bring the removed one back.
    EXPECT_EQ(itemName(), plain[3]);
    EXPECT_EQ(items().send("QUICKSCAN=off"), "on");
}

TEST_P(ItemFile, EachThreadHasItsOwnPlaceAndRecordBuffer)
{
    addAll({"anna", "bert", "carl", "dora"});
    items().set(byName());
    items().next();
    items().next();
    std::string otherRead, otherAfter;
    // Uses the file that the first thread opened, but with a place and a buffer of its own. It
    // reads dora and carl from the end while the first thread stays on bert.
    std::thread other([&] {
        items().set(byName());
        items().previous();
        otherRead = itemName();
        items().previous();
        otherAfter = itemName();
    });
    // The two names are plain strings written by the other thread, so they may be read only after
    // the join.
    other.join();
    EXPECT_EQ(otherRead, "dora");
    EXPECT_EQ(otherAfter, "carl");
    EXPECT_EQ(itemName(), "bert");
    items().next();
    EXPECT_EQ(itemName(), "carl");
}

// ---- stored files that do not match their declaration

void runSql(const std::string& path, const std::string& sql)
{
    // Opens a connection of its own, so the change reaches the file as another program's would. A
    // failed statement is reported with SQLite's message, which has to be freed by sqlite3_free.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Returns the first column of the first row, or -1 if the statement gives no row or cannot be
// prepared.
std::int64_t selectNumber(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// A thread keeps a closed file attached for its next open, so that open must still read the file
// as it is now: written meanwhile by another program, or replaced by another file.
TEST_F(SqliteItemFile, AReopenReadsTheFileAsItIsNow)
{
    add("first");
    // Reads once before the changes, so the connection has seen the old content and could wrongly
    // show it again.
    items().set(byName());
    items().next();
    ASSERT_EQ(itemName(), "first");
    const std::string path = dir.file("ITEMS.db");
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::vector<std::string> read;
    };
    // The cases build on each other: the second copies the file with the two records the first
    // left, then empties the copy and gives it one record.
    const Case cases[] = {
        {"written by another program", [&] { runSql(path, "INSERT INTO records VALUES('meanwhile', 1, '')"); },
         {"first", "meanwhile"}},
        {"replaced by another file",
         [&] {
             std::filesystem::copy_file(path, path + ".new");
             runSql(path + ".new", "DELETE FROM records; INSERT INTO records VALUES('replacement', 2, '')");
             // Renaming puts a different file under the same path, which a connection still
             // attached to the old file would not notice by itself.
             std::filesystem::rename(path + ".new", path);
         },
         {"replacement"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        items().close();
        c.meanwhile();
        items().open();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        items().set(byName());
        EXPECT_EQ(readAll(), c.read);
        EXPECT_EQ(items().records(), std::int64_t(c.read.size()));
    }
}

// A text field holds its width in characters of any script, whether the text comes through the
// record buffer or was stored longer by another program; the key finds it by its whole text.
TEST_P(ItemFile, TextFieldsHoldTheirWidthInCharactersOfAnyScript)
{
    const auto cases = testing_texts::textWidthCases(decltype(Item::NAME)::width);
    // The case's index serves as its code, and 1000 is added for the twin stored from outside, so
    // each record can be told apart even where the kept texts are equal.
    for (std::size_t i = 0; i < cases.size(); ++i)
        add(cases[i].typed, std::int16_t(i));
    items().close();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The text goes into the statement as it is, so a case must not contain a single quote.
        const std::string values = "('" + cases[i].typed + "', " + std::to_string(1000 + i) + ", '')";
        if (store->isServer())
            ASSERT_EQ(store->database().exec("INSERT INTO items (name, code, note) VALUES " + values), "");
        else
            runSql(dir.file("ITEMS.db"), "INSERT INTO records(NAME, CODE, NOTE) VALUES " + values);
    }
    items().open();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (int code : {int(i), int(1000 + i)}) {
            setItem(cases[i].kept, std::int16_t(code));
            items().setFromBuffer(byCode());
            items().next();
            ASSERT_EQ(rt::errorCode(), 0);
            // The read gives the first entry not below the one sought, so a record that was missed
            // would show here as another code.
            EXPECT_EQ(ITM.CODE, code);
            EXPECT_EQ(itemName(), cases[i].kept) << (code < 1000 ? "through the buffer" : "stored longer");
        }
    }
}

// Overwrites the root page of index `index` with garbage.
void damageIndex(const std::string& path, const std::string& index)
{
    // SQLite counts pages from 1, so a root page of 3 with pages of 4096 bytes starts at byte
    // 8192. Page 1 holds the schema, and a missing index gives -1; the assertion refuses both
    // before anything is written.
    const std::int64_t root = selectNumber(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + index + "'");
    const std::int64_t pageSize = selectNumber(path, "PRAGMA page_size");
    ASSERT_GT(root, 1);
    // Opening for reading and writing keeps the existing content; for output alone the file would
    // be emptied.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((root - 1) * pageSize);
    const std::string garbage(std::size_t(pageSize), '\x5A');
    f.write(garbage.data(), std::streamsize(garbage.size()));
}

// The item file filled with 300 items and closed, in the store of `driver`.
class FilledFile : public ItemFileBase {
protected:
    void fill(Driver driver)
    {
        startFiles(driver);
        // Puts all 300 additions into one transaction, which the commit below ends.
        rt::logout(2, {&items()});
        for (int i = 0; i < 300; ++i)
            add("name" + std::to_string(i), std::int16_t(i % 7));
        rt::commit();
        items().close();
    }
    // Expects the file closed and leaves it closed, so a test can damage it again for its next
    // case. The count shows that no record was lost, and the search by name shows that the key
    // works again.
    void expectRebuiltAndWhole()
    {
        items().build();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        items().open();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        EXPECT_EQ(items().records(), 300);
        setItem("name150", 0);
        items().setFromBuffer(byName());
        items().next();
        EXPECT_EQ(itemName(), "name150");
        items().close();
    }
    DataFile narrowerItems() const
    {
        // Changes a copy of the declaration. The record size has to shrink by the same 2 as the
        // note, from 8 to 6, to keep the declaration consistent.
        rt::FileDecl other = itemDeclaration();
        other.fields[2].width = 6; // NOTE shorter
        other.recordSize -= 2;
        return DataFile(other, [] { return reinterpret_cast<char*>(&ITM); });
    }
};

class StoredFile : public FilledFile {
protected:
    void SetUp() override { fill(Driver::Sqlite); }
    std::string path() const { return dir.file("ITEMS.db"); }
};

// The same file checks on the server: a table and its indexes.
class StoredTable : public FilledFile {
protected:
    void SetUp() override { fill(Driver::Postgres); }
    void sql(const std::string& statement) { ASSERT_EQ(store->database().exec(statement), "") << statement; }
};

TEST_F(StoredTable, MissingOrDamagedKeysAreFoundAndRebuilt)
{
    // All cases use the same table, so each depends on the repair before it: items_key1 can be
    // dropped several times because every build creates it again.
    const std::pair<const char*, const char*> cases[] = {
        {"missing index", "DROP INDEX items_key2"},
        {"index of other components", "DROP INDEX items_key1; CREATE INDEX items_key1 ON items (note, id)"},
        {"index folded another way", "DROP INDEX items_key1; CREATE INDEX items_key1 ON items (lower(name), id)"},
        // An index of another name is an administrator's, and no damage (the tests with psql).
        {"missing index beside another's", "CREATE INDEX by_note ON items (note); DROP INDEX items_key1"},
        {"index left invalid", "UPDATE pg_index SET indisvalid = false WHERE indexrelid = 'items_key1'::regclass"},
        {"no primary key", "ALTER TABLE items DROP CONSTRAINT items_pkey"},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        sql(damage);
        items().open();
        EXPECT_EQ(rt::errorCode(), Error::KeysInvalid);
        // A file with invalid keys is not left half open, so build can be called straight away.
        EXPECT_FALSE(items().isOpen());
        expectRebuiltAndWhole();
    }
}

TEST_F(StoredTable, AnotherLayoutIsRefusedAndLeftAlone)
{
    DataFile narrower = narrowerItems();
    narrower.open();
    EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);
    // Build repairs keys but does not convert records, so a wrong declaration is refused here as
    // well.
    narrower.build();
    EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);

    // The second change first drops the column added by the first, so the type of code is the one
    // difference left.
    for (const char* change : {"ALTER TABLE items ADD COLUMN extra text",
                               "ALTER TABLE items DROP COLUMN extra, ALTER COLUMN code TYPE integer"}) {
        SCOPED_TRACE(change);
        sql(change);
        items().open();
        EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);
    }
    EXPECT_EQ(store->database().value("SELECT count(*) FROM items"), "300");
}

TEST_F(StoredFile, DamagedOrMissingKeysAreFoundAndRebuilt)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    // Unlike on the server, an additional index counts as damage here. The build has to remove it,
    // or the open that follows would refuse the file again.
    const Case cases[] = {
        {"missing index", [](const std::string& p) { runSql(p, "DROP INDEX key2"); }},
        {"index of other components", [](const std::string& p) { runSql(p, "DROP INDEX key1; CREATE INDEX key1 ON records(NOTE)"); }},
        {"index not declared", [](const std::string& p) { runSql(p, "CREATE INDEX key3 ON records(NOTE)"); }},
        {"damaged index", [](const std::string& p) { damageIndex(p, "key1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(path());
        items().open();
        EXPECT_EQ(rt::errorCode(), Error::KeysInvalid);
        EXPECT_FALSE(items().isOpen());

        expectRebuiltAndWhole();
        // SQLite's check gives a single row reading ok for a sound file, so the count is 1; a
        // damaged one gives rows with other texts.
        EXPECT_EQ(selectNumber(path(), "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"), 1);
    }
}

TEST_F(StoredFile, AnotherLayoutIsRefusedAndLeftAlone)
{
    DataFile narrower = narrowerItems();
    narrower.open();
    EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);
    narrower.build();
    EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);

    runSql(path(), "ALTER TABLE records ADD COLUMN extra TEXT");
    items().open();
    EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);
    // Neither the refused opens nor the refused build may have touched the records.
    EXPECT_EQ(selectNumber(path(), "SELECT count(*) FROM records"), 300);
}

TEST_F(StoredFile, UnreadableFilesAreDriverErrors)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        const char* driverCode; // SQLite's primary code the error carries
    };
    // The order matters: the second case removes the spoiled file the first one left and puts a
    // folder under its name.
    const Case cases[] = {
        {"not a database", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << std::string(4096, 'x'); }, "26"},
        {"a folder in its place",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(path());
        items().open();
        EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
        EXPECT_FALSE(rt::fileError().empty());
        // SQLite's extended codes keep the primary code in their low byte: 526, for a folder,
        // gives 14 once masked. Both forms are therefore accepted.
        EXPECT_EQ(std::stoi(rt::fileErrorCode()) & 0xFF, std::stoi(c.driverCode)) << rt::fileError();
        EXPECT_FALSE(items().isOpen());
    }
}

} // namespace
