/*
 * Tests what the program does when a data file is missing, damaged, foreign or closed to it, and
 * how use counts open and close the files. The file cases prepare a temporary folder, spoil a file
 * directly through SQLite or the file system, and then run the program's own procedure inside a
 * Headless ui. A warning suspends that procedure until the test answers it, so results are read
 * only after the last answer: either the file is open or a halt message has ended the program. The
 * data directory is shared by the whole process and must be set before anything is seeded or
 * opened.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ForeignTools.h"
#include "TestData.h"
#include "core/Events.h"
#include "data/Warnings.h"
#include "testing/Headless.h"

using rt::testing::Headless;
namespace Button = rt::Button;

namespace {

// Gives the first column of the first row, or -1 when there is none. SQL that cannot be prepared
// leaves the statement null, and stepping that yields no row either, so it also ends as -1.
std::int64_t selectNumber(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// Runs all statements in `sql`, separated by semicolons. The ASSERTs leave only this function, so
// a caller goes on after a failure.
void runSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Fills the page that holds the root of `object` (a table or an index) with garbage.
void damagePage(const std::string& path, const std::string& object)
{
    const std::int64_t root = selectNumber(path, "SELECT rootpage FROM sqlite_master WHERE name = '" + object + "'");
    const std::int64_t pageSize = selectNumber(path, "PRAGMA page_size");
    // Page 1 holds the database header and the schema, and garbage there would test something
    // else. The check also stops at -1, when no such object exists.
    ASSERT_GT(root, 1);
    // Opening for reading as well as writing keeps the content; with out alone the stream would
    // truncate the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1: with 4096-byte pages, root page 3 begins at byte 8192.
    f.seekp((root - 1) * pageSize);
    const std::string garbage(std::size_t(pageSize), '\x5A');
    f.write(garbage.data(), std::streamsize(garbage.size()));
}

// Fills a leaf page in the middle of `index` (in key order: neither end, where opening looks).
void damageMiddleLeaf(const std::string& path, const std::string& index)
{
    // The dbstat virtual table lists the pages of each b-tree, and sorting the leaves by path
    // gives key order. With 7 leaves, OFFSET 3 picks the fourth, with three on either side.
    const std::int64_t leaves =
        selectNumber(path, "SELECT count(*) FROM dbstat WHERE name = '" + index + "' AND pagetype = 'leaf'");
    // With two leaves, OFFSET 1 would already be the last one.
    ASSERT_GE(leaves, 3) << "too few records to have a middle";
    const std::int64_t page = selectNumber(path, "SELECT pageno FROM dbstat WHERE name = '" + index +
                                                     "' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET " +
                                                     std::to_string(leaves / 2));
    const std::int64_t pageSize = selectNumber(path, "PRAGMA page_size");
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((page - 1) * pageSize);
    const std::string garbage(std::size_t(pageSize), '\x5A');
    f.write(garbage.data(), std::streamsize(garbage.size()));
}

// Root reads and writes everywhere, so a case about permissions runs again as the unprivileged
// user "nobody", in a child process of this test program, and passes when the child passes.
// When the child cannot become nobody or cannot start this program (a build folder closed to
// other users), the case skips.
void rerunAsNobody()
{
    // The filter names just the running case, so the child repeats this one and no other.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // A gtest program exits with 0 or 1, so these two codes can only come from the child before it
    // became the test program.
    constexpr int cannotDropRights = 71, cannotStart = 72;
    const pid_t child = ::fork();
    // A successful execl never returns, so the _exit after it is reached only when the program
    // could not be started. _exit also keeps the forked copy from running the parent's exit
    // handlers.
    if (child == 0) {
        const gid_t nogroup = 65534;
        const uid_t nobody = 65534;
        // The groups go first: once setuid has given up root, the process may no longer change
        // them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)
            ::_exit(cannotDropRights);
        ::execl("/proc/self/exe", "data_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(cannotStart);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code; -1 makes it count as a failure, not as a skip.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == cannotDropRights || code == cannotStart)
        GTEST_SKIP() << "could not run the case as nobody (exit " << code << ")";
    EXPECT_EQ(code, 0) << "the case failed when run as nobody";
}

// Fixture with both data files seeded in a temporary folder. check() runs the file check and notes
// its outcome in `opened` and `records`; expectHalt() plays the ending in which the program stops.
class FileCheck : public ::testing::Test {
protected:
    // seed() is given no path, so the directory has to be set before it. Each of the 200 people
    // has one relation, which puts 200 records into both files; later counts rely on that.
    void SetUp() override
    {
        rt::DataFile::setDirectory(dir.path());
        std::vector<Person> people;
        for (int i = 0; i < 200; ++i)
            people.push_back({"Person " + std::to_string(i), std::int16_t(i), {"Child " + std::to_string(i)}});
        seed(people);
    }
    // The file objects outlive the fixture, so they are closed while the folder still exists and
    // before the next test sets another directory.
    void TearDown() override
    {
        zavo::peopleFile().close();
        zavo::relationsFile().close();
    }
    std::string peoplePath() const { return dir.file("ZAVODEM1.db"); }

    // Runs the file check of the people file as a procedure would; `opened` tells whether it
    // came back with the file open.
    void check(Headless& ui)
    {
        // start() comes back when the procedure has ended or when it waits at a message. In the
        // second case the two assignments run only after an answer, and after a halt they never
        // run.
        ui.start([this] {
            zavo::standardFileCheck(zavo::peopleFile());
            opened = zavo::peopleFile().isOpen();
            records = zavo::peopleFile().records();
        });
    }
    // Answers the pending warning and then the halt message, which must be `halt`.
    void expectHalt(Headless& ui, int answer, const std::string& halt)
    {
        // Two messages follow each other here: the answer to the warning brings up the halt
        // message, and the Ok to that one ends the program. `opened` must still be false, as the
        // procedure did not get past the check.
        ui.answer(answer);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->text, halt);
        ui.answer(Button::Ok);
        EXPECT_TRUE(ui.halted());
        EXPECT_FALSE(opened);
    }

    TempDir dir;
    bool opened = false;
    // -1 tells a procedure that never got this far from an empty file, which has 0 records.
    std::int64_t records = -1;
};

TEST_F(FileCheck, AMissingFileIsCreatedSilently)
{
    // SetUp has already put a people file into `dir`, so this case needs a folder of its own.
    TempDir empty;
    rt::DataFile::setDirectory(empty.path());
    Headless ui;
    check(ui);
    EXPECT_TRUE(ui.messagesShown().empty());
    EXPECT_TRUE(opened);
    EXPECT_EQ(records, 0);
    EXPECT_TRUE(std::filesystem::exists(empty.file("ZAVODEM1.db")));
}

TEST_F(FileCheck, AFileAlreadyOpenPasses)
{
    Headless ui;
    ui.start([this] {
        // The procedure opens the file itself, so the check meets it open and must neither
        // complain nor close it.
        zavo::peopleFile().open();
        zavo::standardFileCheck(zavo::peopleFile());
        opened = zavo::peopleFile().isOpen();
    });
    EXPECT_TRUE(ui.messagesShown().empty());
    EXPECT_TRUE(opened);
}

// One way to break a key; `damage` gets the path of the people file, and `what` names the case in
// failure output.
struct KeyDamage {
    const char* what;
    std::function<void(const std::string&)> damage;
};
// The three differ in what can be noticed: an index that is absent, one with the expected name on
// the wrong column, and one that looks right in the schema but has an unreadable root page.
const KeyDamage KeyDamages[] = {
    {"missing", [](const std::string& p) { runSql(p, "DROP INDEX key1"); }},
    {"of another key", [](const std::string& p) { runSql(p, "DROP INDEX key2; CREATE INDEX key2 ON records(ADDR1)"); }},
    {"damaged", [](const std::string& p) { damagePage(p, "key1"); }},
};

// The file is not seeded again between the rounds. The last one damages key1, which exists only
// because the rebuild in the first round brought it back.
TEST_F(FileCheck, BrokenKeysAreRebuiltOnYes)
{
    for (const KeyDamage& d : KeyDamages) {
        SCOPED_TRACE(d.what);
        d.damage(peoplePath());
        Headless ui;
        check(ui);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Invalid Key");
        EXPECT_EQ(ui.messageBox()->text, "ZAVODEM1 key file is invalid.  Do you want to rebuild the key?");
        ui.answer(Button::Yes);
        EXPECT_EQ(ui.messageBox(), nullptr);
        EXPECT_FALSE(ui.halted());
        EXPECT_TRUE(opened);
        EXPECT_EQ(records, 200);
        // Closed so that the SQL below and the damage of the next round work on a file the program
        // no longer holds open.
        zavo::peopleFile().close();
        // quick_check returns the single row "ok" for a sound file and a row for each problem
        // otherwise, so the count is 1 only when the file is sound.
        EXPECT_EQ(selectNumber(peoplePath(), "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"), 1);
    }
}

TEST_F(FileCheck, BrokenKeysEndTheProgramOnNo)
{
    for (const KeyDamage& d : KeyDamages) {
        SCOPED_TRACE(d.what);
        // Answering No leaves the keys broken, so each round needs fresh files; the damage of the
        // next one must start from intact keys.
        seed({{"Anna", 1, {}}});
        d.damage(peoplePath());
        Headless ui;
        check(ui);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Invalid Key");
        // NOT INDEXED makes SQLite count in the table itself. It could otherwise count through an
        // index, and here that may be the broken one.
        expectHalt(ui, Button::No, "Invalid Key!");
        // Nothing was touched: the keys are still broken and the record still there.
        EXPECT_EQ(selectNumber(peoplePath(), "SELECT count(*) FROM records NOT INDEXED"), 1);
    }
}

// Damage inside a key, where opening does not look, is met by the read that reaches it: the
// key warning asks to rebuild; Yes rebuilds and the scan goes on from where it was to the end,
// No ends the program.
TEST_F(FileCheck, ADamagedKeyMetWhileReadingOffersTheRebuild)
{
    // Enough records for the name index to have the three leaves or more that damageMiddleLeaf
    // asks for.
    constexpr int People = 3000;
    for (int answer : {Button::Yes, Button::No}) {
        SCOPED_TRACE(answer == Button::Yes ? "Yes" : "No");
        std::vector<Person> people;
        // Starting at 100000 gives all numbers six digits, so the order of the names is the order
        // of the numbers.
        for (int i = 0; i < People; ++i)
            people.push_back({"Person " + std::to_string(100000 + i), std::int16_t(i % 100), {}});
        seed(people);
        damageMiddleLeaf(peoplePath(), "key1");
        Headless ui;
        int read = 0;
        int endError = -1;
        ui.start([&] {
            zavo::usePeopleFile();
            zavo::peopleFile().set(zavo::KEY_NAME());
            // The warning comes up inside one of these next() calls. After a Yes that call must
            // deliver its record with error code 0, or the loop would end early and `read` would
            // fall short of 3000.
            for (zavo::peopleFile().next(); rt::errorCode() == 0; zavo::peopleFile().next())
                ++read;
            endError = rt::errorCode();
            zavo::releasePeopleFile();
        });
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Invalid Key");
        EXPECT_EQ(ui.messageBox()->text, "ZAVODEM1 key file is invalid.  Do you want to rebuild the key?");
        // Rows read before the warning show that opening did not find the damage and that the scan
        // ran into it.
        EXPECT_GT(read, 0) << "the file opened and the first rows were read";
        if (answer == Button::No) {
            expectHalt(ui, Button::No, "Invalid Key!");
            continue;
        }
        ui.answer(Button::Yes);
        EXPECT_EQ(ui.messageBox(), nullptr);
        EXPECT_FALSE(ui.halted());
        EXPECT_EQ(read, People) << "every person once, none skipped or read twice";
        // Tells a scan that reached the end from one that stopped at another error.
        EXPECT_EQ(endError, rt::Error::EndOfFile);
        EXPECT_EQ(selectNumber(peoplePath(), "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"), 1);
    }
}

// Three messages in a row: the key warning, the failed rebuild after Yes, and the halt. The check
// meets the damaged table as an invalid key first, because the keys cannot be verified against it.
TEST_F(FileCheck, AKeyThatCannotBeRebuiltEndsTheProgram)
{
    damagePage(peoplePath(), "records"); // the records themselves: no key can be built from them
    Headless ui;
    check(ui);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Invalid Key");
    ui.answer(Button::Yes);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Key Rebuild Error");
    // rfind with position 0 tests only the beginning of the text; whatever follows the file name
    // is left open. 11 is SQLite's code for a corrupt database.
    EXPECT_EQ(ui.messageBox()->text.rfind("Error: (database disk image is malformed (11)) repairing key for ZAVODEM1.", 0),
              0u)
        << ui.messageBox()->text;
    expectHalt(ui, Button::Ok, "Error Rebuilding Key!");
}

// The copy is a sound SQLite database with a table named records, so opening it succeeds and only
// the comparison with the declared layout can refuse it.
TEST_F(FileCheck, AFileOfAnotherLayoutEndsTheProgram)
{
    // The relations file's records stored under the people file's name.
    std::filesystem::copy_file(dir.file("ZAVODEM2.db"), peoplePath(), std::filesystem::copy_options::overwrite_existing);
    Headless ui;
    check(ui);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Invalid File");
    EXPECT_EQ(ui.messageBox()->text,
              "Error: (Invalid Record Declaration: table records is not of the declared record (47)) accessing "
              "ZAVODEM1.  Press OK to end this application.");
    expectHalt(ui, Button::Ok, "Invalid File!");
    // The copied file holds one relation for each of the 200 seeded people, hence the same number
    // as in the people file.
    EXPECT_EQ(selectNumber(peoplePath(), "SELECT count(*) FROM records"), 200); // left as it was
}

// What another program may add to a data file with the sqlite3 shell: a trigger would run its
// own SQL at the form's next save, a view or a table is not the program's. The file is refused
// with the layout error, naming what it found, and left as it is.
struct ForeignObject {
    // Becomes the last part of the test's name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* sql;
    // The words expected in the message; several objects are separated by commas.
    const char* found;
};

// Takes the seeded files and helpers from FileCheck and adds the foreign object as the parameter.
class ForeignSchema : public FileCheck, public ::testing::WithParamInterface<ForeignObject> {};

TEST_P(ForeignSchema, EndsTheProgramNamingWhatItFound)
{
    foreign::sqlite3(peoplePath(), GetParam().sql);
    // Read after the object was added, so the comparison at the end shows that the program did not
    // remove it, nor add anything of its own.
    const std::string schemaBefore = foreign::sqlite3(peoplePath(), "SELECT type, name FROM sqlite_master;");
    Headless ui;
    check(ui);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Invalid File");
    EXPECT_EQ(ui.messageBox()->text, std::string("Error: (Invalid Record Declaration: ") + GetParam().found +
                                         " the layout does not name (47)) accessing ZAVODEM1.  Press OK to end this "
                                         "application.");
    expectHalt(ui, Button::Ok, "Invalid File!");
    EXPECT_EQ(selectNumber(peoplePath(), "SELECT count(*) FROM records"), 200);
    EXPECT_EQ(foreign::sqlite3(peoplePath(), "SELECT type, name FROM sqlite_master;"), schemaBefore);
}

// The last value adds two objects at once, and a single message has to name both, the index before
// its table.
INSTANTIATE_TEST_SUITE_P(
    Objects, ForeignSchema,
    ::testing::Values(
        ForeignObject{"Trigger", "CREATE TRIGGER wipe AFTER UPDATE ON records BEGIN DELETE FROM records; END;",
                      "trigger \"wipe\""},
        ForeignObject{"View", "CREATE VIEW names AS SELECT NAME FROM records;", "view \"names\""},
        ForeignObject{"Table", "CREATE TABLE notes(text); CREATE INDEX notes_text ON notes(text);",
                      "index \"notes_text\", table \"notes\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both cases fail on opening the file, before any key or layout can be looked at. The numbers in
// the messages are SQLite's result codes: 26 for a file that is no database, 14 for one that
// cannot be opened.
TEST_F(FileCheck, AFileThatCannotBeReadEndsTheProgramWithDiskError)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"not a database", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << std::string(8192, 'x'); },
         "file is not a database (26)"},
        {"a folder in its place",
         [](const std::string& p) {
             // create_directory does not replace a file, so the seeded one has to go first.
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "unable to open database file (14)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(peoplePath());
        Headless ui;
        check(ui);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "File Access Error");
        EXPECT_EQ(ui.messageBox()->text, std::string("File (ZAVODEM1) could not be opened.  Error: ") + c.error + ".");
        expectHalt(ui, Button::Ok, "Disk Error");
        // remove_all also takes away the folder the second case leaves. Seeding with nobody then
        // puts an ordinary empty data file back for the next round.
        std::filesystem::remove_all(peoplePath());
        seed({});
    }
}

// No file is there to be opened, so the check goes on to create one, and the failure is reported
// as a creation error instead of an access error.
TEST_F(FileCheck, AFolderWhereNoFileCanBeCreatedEndsTheProgram)
{
    // A folder that does not exist refuses creation even to root.
    rt::DataFile::setDirectory(dir.file("no-such-folder"));
    Headless ui;
    check(ui);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "File Creation Error");
    // The message names the folder the file was to be made in.
    EXPECT_EQ(ui.messageBox()->text, "Error: (unable to open database file (14)) creating " +
                                         dir.file("no-such-folder") +
                                         "/ZAVODEM1.db.  Press OK to end this application.");
    expectHalt(ui, Button::Ok, "File Creation Error!");
}

TEST_F(FileCheck, AFolderWithoutWritePermissionEndsTheProgram)
{
    // In the child the effective user is no longer root, so the same line lets the case run on
    // there instead of forking again.
    if (::geteuid() == 0)
        return rerunAsNobody();
    TempDir readOnly;
    // Read and search rights remain, so the program can see that the file is missing; only
    // creating it fails.
    std::filesystem::permissions(readOnly.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    rt::DataFile::setDirectory(readOnly.path());
    Headless ui;
    check(ui);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "File Creation Error");
    expectHalt(ui, Button::Ok, "File Creation Error!");
}

TEST_F(FileCheck, AnUnreadableFileEndsTheProgram)
{
    if (::geteuid() == 0)
        return rerunAsNobody();
    // The seeding ran as the current user, who owns the file; taking away all rights shuts out the
    // owner too.
    std::filesystem::permissions(peoplePath(), std::filesystem::perms::none);
    Headless ui;
    check(ui);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "File Access Error");
    expectHalt(ui, Button::Ok, "Disk Error");
}

// A file this user may read but not write is refused at its first use, as one that cannot be
// opened for reading and writing, not left to fail at the first save.
TEST_F(FileCheck, AFileThatCannotBeWrittenEndsTheProgramWithDiskError)
{
    if (::geteuid() == 0)
        return rerunAsNobody();
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> protect;
    };
    // In the second case the file itself stays writable. SQLite creates its journal beside the
    // database, so a folder that takes no new files prevents writing just as well.
    const Case cases[] = {
        {"a read-only file", [](const TempDir& d) { fs::permissions(d.file("ZAVODEM1.db"), fs::perms::owner_read); }},
        {"a folder without write right",
         [](const TempDir& d) { fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so the rights taken away in one do not hinder the seeding
        // of the next.
        TempDir folder;
        rt::DataFile::setDirectory(folder.path());
        seed({{"Anna", 1, {}}});
        c.protect(folder);
        Headless ui;
        check(ui);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "File Access Error");
        EXPECT_EQ(ui.messageBox()->text, "File (ZAVODEM1) could not be opened.  Error: Access Denied (5).");
        expectHalt(ui, Button::Ok, "Disk Error");
        // Given back because deleting the file later needs write permission on its folder.
        fs::permissions(folder.path(), fs::perms::owner_all);
        fs::permissions(folder.file("ZAVODEM1.db"), fs::perms::owner_read | fs::perms::owner_write);
    }
}

// ---- the use-count rule

TEST(UseCounts, TheFirstUseOpensAndTheLastReleaseCloses)
{
    TempDir dir;
    rt::DataFile::setDirectory(dir.path());
    Headless ui;
    std::vector<std::pair<std::uint32_t, bool>> seen;
    // Notes count and open state together at each step. Comparing the whole list afterwards checks
    // the order of the changes as well as the final state.
    auto note = [&] { seen.emplace_back(zavo::peopleUseCount(), zavo::peopleFile().isOpen()); };
    ui.start([&] {
        // Expects 0 and a closed file before the first use, so the tests before this one must have
        // released whatever they used.
        note();
        zavo::usePeopleFile();
        note();
        zavo::usePeopleFile(); // a second procedure neither opens nor closes it
        note();
        zavo::releasePeopleFile();
        note();
        zavo::releasePeopleFile();
        note();
    });
    using P = std::pair<std::uint32_t, bool>;
    EXPECT_EQ(seen, (std::vector<P>{{0, false}, {1, true}, {2, true}, {1, true}, {0, false}}));
    EXPECT_TRUE(ui.messagesShown().empty()); // created silently
}

TEST(UseCounts, AHaltClosesTheFilesAndTheUnwoundReleasesLeaveZero)
{
    TempDir dir;
    rt::DataFile::setDirectory(dir.path());
    Headless ui;
    ui.start([&] {
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        // Stands for a procedure that releases its files on the way out. rt::halt does not go on
        // to the next statement, so only a destructor run by the unwinding can do the releases.
        struct Release {
            ~Release()
            {
                zavo::releaseRelationsFile();
                zavo::releasePeopleFile();
            }
        } release;
        rt::halt("Disk Error");
    });
    ui.answer(Button::Ok);
    EXPECT_TRUE(ui.halted());
    // The halt has closed the files while both counts were still 1. The releases that follow meet
    // closed files and must bring each count to exactly 0.
    EXPECT_FALSE(zavo::peopleFile().isOpen());
    EXPECT_FALSE(zavo::relationsFile().isOpen());
    EXPECT_EQ(zavo::peopleUseCount(), 0u);
    EXPECT_EQ(zavo::relationsUseCount(), 0u);
}

} // namespace

// Cuts each data file in three ways and lets the program open both. The bytes left after the cut
// must be the same after the halt, so the user's remaining data is not touched by the attempt.
TEST(TruncatedFile, IsReportedAndNeverModified)
{
    struct Case {
        const char* what;
        // Gets the full size and the page size and returns how much to keep: of 81920 bytes in
        // 4096-byte pages the cases leave 40960, 4096 and 0.
        std::uintmax_t (*keep)(std::uintmax_t size, std::int64_t pageSize); // bytes left
    } cases[] = {
        {"half", [](std::uintmax_t size, std::int64_t) { return size / 2; }},
        {"one page", [](std::uintmax_t, std::int64_t page) { return std::uintmax_t(page); }},
        {"zero bytes", [](std::uintmax_t, std::int64_t) { return std::uintmax_t(0); }},
    };
    for (const char* name : {"ZAVODEM1", "ZAVODEM2"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            TempDir dir;
            rt::DataFile::setDirectory(dir.path());
            std::vector<Person> people;
            for (int i = 0; i < 200; ++i)
                people.push_back({"Person " + std::to_string(i), std::int16_t(i), {"Child " + std::to_string(i)}});
            seed(people);
            const std::string path = dir.file(std::string(name) + ".db");
            // Read before the cut, while the header that states the page size is still there in
            // all three cases.
            const std::int64_t pageSize = selectNumber(path, "PRAGMA page_size");
            const std::uintmax_t size = std::filesystem::file_size(path);
            // In a file of exactly two pages, "half" and "one page" would be the same cut.
            ASSERT_GT(size, std::uintmax_t(2 * pageSize)) << "the file spans several pages";
            std::filesystem::resize_file(path, c.keep(size, pageSize));
            std::ifstream in(path, std::ios::binary);
            const std::string truncated((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

            Headless ui;
            // Both files are used whichever was cut, so the procedure is sure to reach the damaged
            // one; the other is intact.
            ui.start([] {
                zavo::usePeopleFile();
                zavo::useRelationsFile();
                zavo::releaseRelationsFile();
                zavo::releasePeopleFile();
            });
            // Whatever the check makes of it, it says so, and No to a rebuild leaves it alone.
            ASSERT_NE(ui.messageBox(), nullptr) << "the truncated file was taken without a word";
            const std::string first = ui.messageBox()->text;
            EXPECT_NE(first.find(name), std::string::npos) << first;
            // The kind of warning depends on the cut, so the answer is chosen by caption, and Yes
            // is never given because a rebuild would write to the file. A warning and a halt
            // message need two answers; the limit of three keeps a repeating message from looping
            // forever.
            for (int i = 0; i < 3 && ui.messageBox(); ++i)
                ui.answer(ui.messageBox()->caption == "Invalid Key" ? Button::No : Button::Ok);
            EXPECT_TRUE(ui.halted()) << first;
            std::ifstream after(path, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
            // The sizes are compared separately because a mismatch then prints two numbers, while
            // the contents go through EXPECT_TRUE so that a failure does not print binary data.
            EXPECT_EQ(now.size(), truncated.size());
            EXPECT_TRUE(now == truncated) << "the file was changed";
            // Puts the first message of each file and cut into the test report, since the test
            // itself only demands that it names the file.
            RecordProperty(std::string(name) + " " + c.what, first);
        }
    }
}
