// Rows that another program wrote into the item file, with the sqlite3 shell or psql: texts
// longer than their field or padded past it, no value, bytes, text that is not UTF-8, numbers
// no field of 16 bits holds. Each is read exactly once in key order, either way, and a change
// that leaves a field alone stores it again as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ForeignTools.h"
#include "Items.h"
#include "Station.h"
#include "StoreUnderTest.h"
#include "TextWidths.h"
#include "core/Errors.h"
#include "files/Sqlite.h"

using rt::DataFile;
using rt::Error;

namespace {

constexpr int ReadsAtMost = 40; // far above any case: a scan that repeats rows stops here

struct ForeignRows {
    const char* name;
    bool onServer;          // psql can store it too (the server's columns refuse the rest)
    std::string rows;       // VALUES of (name, code, note); each note names its row
    std::string byName;     // the notes in ITM:NAME order
    std::string byCodeName; // the notes in ITM:CODE_NAME order
    std::vector<std::string> names; // what the buffer shows of each name, in ITM:NAME order
};

void PrintTo(const ForeignRows& c, std::ostream* os) { *os << c.name; }

const std::string Spaces20(20, ' ');
const std::string Han12 = "\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57";

const ForeignRows Cases[] = {
    {"LongerThanTheField", true,
     "('Abcdefghijkl-two', 1, 'c'), ('Abcdefghijkl-one', 1, 'b'), ('Abcdefghijkl', 2, 'd'), "
     "('abcdefghijkl', 1, 'a'), ('Zed', 1, 'z')",
     // names equal but for case in file order, then the longer ones that begin with them
     "dabcz", "abcz" "d",
     {"Abcdefghijkl", "abcdefghijkl", "Abcdefghijkl", "Abcdefghijkl", "Zed"}},
    {"PaddedPastTheField", true, "('Ann" + Spaces20 + "', 1, 'p'), ('Ann', 1, 'q'), ('Ann ', 2, 'r'), ('Bo', 0, 'b')",
     "qrpb", "bqpr", {"Ann", "Ann", "Ann", "Bo"}},
    {"NoValue", false, "(NULL, NULL, 'n'), ('Bob', 3, 'b'), (NULL, 3, 'm'), ('', 3, 'e')", "nmeb", "nmeb",
     {"", "", "", "Bob"}},
    {"BytesAndBrokenUtf8", false,
     "(x'426f62', 1, 'x'), (CAST(x'41ff42' AS TEXT), 1, 'u'), ('Cy', 1, 'c'), (CAST(x'43000044' AS TEXT), 0, 'z')",
     "uzcx", "zucx", {"A\xEF\xBF\xBD" "B", "C\xEF\xBF\xBD\xEF\xBF\xBD" "D", "Cy", "Bob"}},
    // Twelve characters of three bytes fill the field as they are; a thirteenth still fits its
    // bytes but not its characters.
    {"WiderCharacters", true,
     "('" + Han12 + "\u5B57', 1, 'l'), ('" + Han12 + "', 1, 'e'), ('Zed', 2, 'z')", "zel", "elz",
     {"Zed", Han12, Han12}},
};

// The notes read from here in `direction` until a read fails, at most ReadsAtMost.
std::string notesRead(void (DataFile::*direction)(), std::vector<std::string>* names = nullptr)
{
    std::string notes;
    for (int i = 0; i < ReadsAtMost; ++i) {
        (items().*direction)();
        if (rt::errorCode() != 0)
            break;
        notes += rt::clippedText(ITM.NOTE);
        if (names)
            names->push_back(itemName());
    }
    return notes;
}

class ForeignRowsTest : public ::testing::TestWithParam<std::tuple<Driver, ForeignRows>> {
protected:
    void SetUp() override
    {
        store.emplace(driver(), dir.path());
        items().create();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        write("INSERT INTO " + table() + " VALUES " + rows().rows + ";");
        items().open();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    }
    void TearDown() override { items().close(); }
    Driver driver() const { return std::get<0>(GetParam()); }
    const ForeignRows& rows() const { return std::get<1>(GetParam()); }
    std::string table() const
    {
        return driver() == Driver::Sqlite ? "records(NAME, CODE, NOTE)" : "items(name, code, note)";
    }
    // Writes with the store's own tool.
    std::string write(const std::string& sql) const
    {
        return driver() == Driver::Sqlite ? foreign::sqlite3(dir.file("ITEMS.db"), sql)
                                          : foreign::psql(store->database().url(), sql);
    }
    // The notes read from here to the end in `direction`.
    std::string readNotes(void (DataFile::*direction)(), std::vector<std::string>* names = nullptr)
    {
        const std::string notes = notesRead(direction, names);
        EXPECT_EQ(rt::errorCode(), Error::EndOfFile) << notes;
        return notes;
    }

    TempDir dir;
    std::optional<StoreUnderTest> store;
};

std::string reversed(std::string s) { return {s.rbegin(), s.rend()}; }

TEST_P(ForeignRowsTest, EachRowIsReadOnceInKeyOrderEitherWay)
{
    for (const char* label : {"ITM:NAME", "ITM:CODE_NAME"}) {
        const std::string expected = label[4] == 'N' ? rows().byName : rows().byCodeName;
        const rt::FileKey& key = items().key(label);
        items().set(key);
        std::vector<std::string> names;
        EXPECT_EQ(readNotes(&DataFile::next, &names), expected) << label;
        if (key.number() == 1) {
            EXPECT_EQ(names, rows().names);
        }
        items().set(key);
        EXPECT_EQ(readNotes(&DataFile::previous), reversed(expected)) << label;

        // Back to each row's position: it is the next read, whichever way.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            items().set(key);
            for (std::size_t k = 0; k <= i; ++k)
                items().next();
            const std::string position = items().position(key);
            items().reset(key, position);
            EXPECT_EQ(readNotes(&DataFile::next), expected.substr(i)) << label << " after " << expected[i];
            items().reset(key, position);
            EXPECT_EQ(readNotes(&DataFile::previous), reversed(expected.substr(0, i + 1)))
                << label << " before " << expected[i];
            items().reget(key, position);
            EXPECT_EQ(rt::clippedText(ITM.NOTE), std::string(1, expected[i]));
        }
    }
}

// The buffer's record is written back over each row with only the note changed: every other
// field keeps what was stored, whatever the buffer could show of it.
TEST_P(ForeignRowsTest, AChangeKeepsTheFieldsItLeftAlone)
{
    const std::string column = driver() == Driver::Sqlite ? "quote(NAME) || ',' || quote(CODE)"
                                                          : "quote_nullable(name) || ',' || code::text";
    const std::string order = driver() == Driver::Sqlite ? "rowid" : "id";
    const std::string from = driver() == Driver::Sqlite ? "records" : "items";
    const std::string before = write("SELECT " + column + " FROM " + from + " ORDER BY " + order + ";");
    items().set();
    for (items().next(); rt::errorCode() == 0; items().next()) {
        rt::assignText(ITM.NOTE, rt::clippedText(ITM.NOTE) + "!");
        items().put();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    }
    EXPECT_EQ(write("SELECT " + column + " FROM " + from + " ORDER BY " + order + ";"), before);
    EXPECT_EQ(write("SELECT count(*) FROM " + from + " WHERE note NOT LIKE '%!';"), "0\n");
}

// Every case on SQLite; on the server those its columns can hold.
std::vector<std::tuple<Driver, ForeignRows>> rowCases()
{
    std::vector<std::tuple<Driver, ForeignRows>> cases;
    for (const ForeignRows& c : Cases) {
        cases.emplace_back(Driver::Sqlite, c);
        if (c.onServer)
            cases.emplace_back(Driver::Postgres, c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, ForeignRowsTest, ::testing::ValuesIn(rowCases()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Driver::Sqlite ? "Sqlite_" : "Postgres_") +
                                    std::get<1>(info.param).name;
                         });

// A name the user does change is written as the field holds it: the user saw what was kept.
TEST(ForeignRowsEdited, ANameTheUserChangedIsStoredAsTyped)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Sqlite, dir.path());
    items().create();
    foreign::sqlite3(dir.file("ITEMS.db"), "INSERT INTO records VALUES ('Abcdefghijkl-long', 1, 'n');");
    items().open();
    items().set();
    items().next();
    ASSERT_EQ(rt::errorCode(), 0);
    rt::assignText(ITM.NAME, "Abcdefghijk");
    items().put();
    EXPECT_EQ(rt::errorCode(), 0);
    items().close();
    EXPECT_EQ(foreign::sqlite3(dir.file("ITEMS.db"), "SELECT NAME FROM records;"), "Abcdefghijk\n");
}

// A number field holds 16 bits: a read that meets anything else fails with the layout error,
// so no relation is ever taken for another family's.
struct UnheldNumber {
    const char* name;
    const char* code;
    bool refusedAtOpen; // found by the file check (a fraction lies between two numbers)
};

class UnheldNumbers : public ::testing::TestWithParam<UnheldNumber> {};

TEST_P(UnheldNumbers, AReadMeetingOneFailsAndTheFileCheckRefusesTheFile)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Sqlite, dir.path());
    items().create();
    items().open();
    ASSERT_EQ(rt::errorCode(), 0);
    // written while the file is open: the reads meet it
    foreign::sqlite3(dir.file("ITEMS.db"), std::string("INSERT INTO records VALUES ('Ann', 1, 'a'), ('Bob', ") +
                                               GetParam().code + ", 'b'), ('Cy', 1, 'c');");
    for (auto direction : {&DataFile::next, &DataFile::previous}) {
        items().set(items().key("ITM:NAME"));
        const std::string notes = notesRead(direction);
        EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration) << notes;
        EXPECT_NE(rt::error().find("ITEMS record 2: CODE holds "), std::string::npos) << rt::error();
        EXPECT_EQ(notes, direction == &DataFile::next ? "a" : "c");
    }
    items().close();
    items().open();
    if (GetParam().refusedAtOpen) {
        EXPECT_EQ(rt::errorCode(), Error::InvalidRecordDeclaration);
        EXPECT_NE(rt::error().find("ITEMS record 2: CODE holds "), std::string::npos) << rt::error();
        EXPECT_FALSE(items().isOpen());
    } else {
        EXPECT_EQ(rt::errorCode(), 0);
    }
    items().close();
}

INSTANTIATE_TEST_SUITE_P(Values, UnheldNumbers,
                         ::testing::Values(UnheldNumber{"BeyondSixteenBits", "70000", true},
                                           UnheldNumber{"BelowSixteenBits", "-32769", true},
                                           UnheldNumber{"AFraction", "2.5", false},
                                           UnheldNumber{"AText", "'two'", true}, UnheldNumber{"Bytes", "x'02'", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Every connection runs only the program's SQL: what a file's schema names runs only if SQLite
// deems it harmless, and no SQL may corrupt a file on purpose.
TEST(ForeignSchemaConnection, OpensUntrustingAndDefensive)
{
    TempDir dir;
    rt::files::Connection db;
    ASSERT_TRUE(db.open(dir.file("any.db"), rt::files::OpenMode::ReadWriteCreate));
    int defensive = -1, trusted = -1;
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
    EXPECT_FALSE(db.exec("PRAGMA writable_schema = ON; DELETE FROM sqlite_master;"));
}

} // namespace

namespace {

// A file the sqlite3 shell switched to WAL goes back to a rollback journal when it is opened,
// so that a transaction over two files stays whole across a crash; while another program
// keeps it in WAL it is refused, saying why.
TEST(ForeignJournal, AFileSwitchedToWalIsSwitchedBackOrRefused)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Sqlite, dir.path());
    items().create();
    const std::string file = dir.file("ITEMS.db");
    foreign::sqlite3(file, "INSERT INTO records VALUES ('Ann', 1, 'a'); PRAGMA journal_mode = WAL;");
    items().open();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    EXPECT_EQ(foreign::sqlite3(file, "PRAGMA journal_mode;"), "delete\n");
    items().close();

    // Another program holds it open in WAL: the switch cannot be made.
    foreign::sqlite3(file, "PRAGMA journal_mode = WAL;");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM records", nullptr, nullptr, nullptr), SQLITE_OK);
    items().open();
    EXPECT_EQ(rt::errorCode(), Error::FileSystemError);
    EXPECT_NE(rt::fileError().find("ITEMS is kept in WAL mode"), std::string::npos) << rt::fileError();
    EXPECT_FALSE(items().isOpen());
    sqlite3_close(other);
    EXPECT_EQ(foreign::sqlite3(file, "SELECT NAME FROM records;"), "Ann\n");
}

} // namespace

namespace {

// A station of the release before text widths counted characters shares the file. It holds a
// byte a character and compares the layout descriptor at open; this is the descriptor it
// writes and accepts for the item file.
constexpr char PreviousReleaseDescriptor[] = "SQLITE;ITEMS;22;NAME:T:0:12;CODE:I:12:2;NOTE:T:14:8";

TEST(MixedReleases, AFileIsMarkedForThisReleaseOnlyWhenItHoldsATextThePreviousWouldCut)
{
    TempDir dir;
    const StoreUnderTest store(Driver::Sqlite, dir.path());
    const std::string file = dir.file("ITEMS.db");
    const std::string layout = "SELECT descriptor FROM layout;";
    items().create();
    items().open();
    setItem("Ann Archer", 1, "Ärger"); // more bytes than characters, but fits in 12 bytes
    items().add();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    EXPECT_EQ(foreign::sqlite3(file, layout), std::string(PreviousReleaseDescriptor) + "\n")
        << "a file the previous release reads whole stays its";

    const std::string wide = testing_texts::repeated("\xE6\xBC\xA2", 12); // 12 characters, 36 bytes
    setItem(wide, 2);
    items().add();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    EXPECT_NE(foreign::sqlite3(file, layout), std::string(PreviousReleaseDescriptor) + "\n")
        << "the previous release would open it and cut the name to 12 bytes";
    items().close();

    items().open(); // this release still opens it, and reads the name whole
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
    items().set(items().key("ITM:CODE_NAME"));
    items().next();
    items().next();
    EXPECT_EQ(itemName(), wide);
    items().close();
}

} // namespace
