// The browse's and the update rule's file work on files of 1,000 and 1,000,000 people, each
// beside the same reads done by plain prepared SQLite statements in the same run. The files
// are generated once and kept in /tmp/zavo-bench-files.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/RawSqlite.h"
#include "common/UpdateRule.h"
#include "SampleData.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/Sqlite.h"

namespace {

constexpr int PageRows = 20;
const char* const Letters[] = {"A", "B", "C", "D", "F", "G", "H", "J", "K", "L", "M", "N", "O", "P", "R", "S", "T", "W", "Y"};
constexpr int LetterCount = sizeof Letters / sizeof *Letters;

std::string folderFor(std::int64_t people)
{
    return "/tmp/zavo-bench-files/people-" + std::to_string(people);
}

// Opens the cached files of `people` people in the driver, generating them when missing or
// not openable. Leaves them open on the benchmark's thread.
void openFiles(std::int64_t people)
{
    static std::int64_t opened = -1;
    if (opened == people)
        return;
    zavo::peopleFile().close();
    zavo::relationsFile().close();
    const std::string dir = folderFor(people);
    rt::DataFile::setDirectory(dir);
    zavo::peopleFile().open();
    const int people_ok = rt::errorCode();
    zavo::relationsFile().open();
    if (people_ok != 0 || rt::errorCode() != 0) {
        zavo::peopleFile().close();
        zavo::relationsFile().close();
        std::filesystem::create_directories(dir);
        zavo::sample::Written written;
        if (!zavo::sample::writeSampleData(dir, people, 1, written))
            throw std::runtime_error("cannot write the sample files in " + dir + ": " + rt::fileError());
        rt::DataFile::setDirectory(dir);
        zavo::peopleFile().open();
        zavo::relationsFile().open();
    }
    opened = people;
}

// The same file through a plain SQLite connection.
class Raw : public bench::RawSqlite {
public:
    explicit Raw(std::int64_t people) : RawSqlite(folderFor(people) + "/ZAVODEM1.db", Access::ReadWrite) {}
};

// Copies a row of (rowid, NAME, ADDR1, ADDR2, ADDR3, FAMILYNBR) into a record, as a program
// over plain SQLite would.
void readRow(sqlite3_stmt* s, PeopleRecord& r, std::int64_t& rowid)
{
    rowid = sqlite3_column_int64(s, 0);
    rt::TextField<25>* fields[] = {&r.NAME, &r.ADDR1, &r.ADDR2, &r.ADDR3};
    for (int i = 0; i < 4; ++i)
        rt::assignText(*fields[i],
                       std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, i + 1)),
                                        std::size_t(sqlite3_column_bytes(s, i + 1))));
    r.FAMILYNBR = static_cast<std::int16_t>(sqlite3_column_int(s, 5));
}

int stepRows(sqlite3_stmt* s, PeopleRecord& r)
{
    int rows = 0;
    std::int64_t rowid = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        readRow(s, r, rowid);
        ++rows;
    }
    sqlite3_reset(s);
    return rows;
}

constexpr const char* Columns = "SELECT rowid, NAME, ADDR1, ADDR2, ADDR3, FAMILYNBR FROM records ";

// Positions of one person per letter, for re-anchoring.
std::vector<std::string> savedPositions()
{
    std::vector<std::string> positions;
    for (const char* letter : Letters) {
        clear(NPD);
        rt::assignText(NPD.NAME, letter);
        zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
        zavo::peopleFile().next();
        positions.push_back(zavo::peopleFile().position(zavo::KEY_NAME()));
    }
    return positions;
}

// ---- page fill: key order from the buffer, 20 nexts

void PageFill_Driver(benchmark::State& state)
{
    openFiles(state.range(0));
    rt::DataFile& f = zavo::peopleFile();
    int i = 0;
    for (auto _ : state) {
        clear(NPD);
        rt::assignText(NPD.NAME, Letters[i++ % LetterCount]);
        f.send("QUICKSCAN=on");
        f.setFromBuffer(zavo::KEY_NAME());
        for (int r = 0; r < PageRows; ++r)
            f.next();
        f.send("QUICKSCAN=off");
        benchmark::DoNotOptimize(NPD);
    }
}

// Plain reads of `rows` names from the first not below a letter, as one prepared statement.
void readFromLetter_Sqlite(benchmark::State& state, int rows)
{
    openFiles(state.range(0));
    Raw raw(state.range(0));
    sqlite3_stmt* s = raw.statement(std::string(Columns) + "WHERE NAME >= ?1 ORDER BY NAME, rowid LIMIT " +
                                    std::to_string(rows));
    PeopleRecord r;
    int i = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, Letters[i++ % LetterCount], -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(stepRows(s, r));
    }
}

void PageFill_Sqlite(benchmark::State& state) { readFromLetter_Sqlite(state, PageRows); }

// ---- re-anchoring: reset to a saved position, 20 previous

void Reanchor_Driver(benchmark::State& state)
{
    openFiles(state.range(0));
    rt::DataFile& f = zavo::peopleFile();
    const std::vector<std::string> positions = savedPositions();
    int i = 0;
    for (auto _ : state) {
        f.send("QUICKSCAN=on");
        f.reset(zavo::KEY_NAME(), positions[std::size_t(i++ % LetterCount)]);
        for (int r = 0; r < PageRows; ++r)
            f.previous();
        f.send("QUICKSCAN=off");
        benchmark::DoNotOptimize(NPD);
    }
}

void Reanchor_Sqlite(benchmark::State& state)
{
    openFiles(state.range(0));
    Raw raw(state.range(0));
    // The anchors as a plain program keeps them: the name and rowid of the row.
    std::vector<std::pair<std::string, std::int64_t>> anchors;
    sqlite3_stmt* find = raw.statement("SELECT NAME, rowid FROM records WHERE NAME >= ?1 ORDER BY NAME, rowid LIMIT 1");
    for (const char* letter : Letters) {
        sqlite3_bind_text(find, 1, letter, -1, SQLITE_STATIC);
        sqlite3_step(find);
        anchors.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(find, 0)), sqlite3_column_int64(find, 1));
        sqlite3_reset(find);
    }
    sqlite3_stmt* s = raw.statement(std::string(Columns) +
                                    "WHERE (NAME, rowid) <= (?1, ?2) ORDER BY NAME DESC, rowid DESC LIMIT 20");
    PeopleRecord r;
    int i = 0;
    for (auto _ : state) {
        const auto& [name, rowid] = anchors[std::size_t(i++ % LetterCount)];
        sqlite3_bind_text(s, 1, name.c_str(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, rowid);
        benchmark::DoNotOptimize(stepRows(s, r));
    }
}

// ---- the last page: key order, 20 previous

void LastPage_Driver(benchmark::State& state)
{
    openFiles(state.range(0));
    rt::DataFile& f = zavo::peopleFile();
    for (auto _ : state) {
        f.send("QUICKSCAN=on");
        f.set(zavo::KEY_NAME());
        for (int r = 0; r < PageRows; ++r)
            f.previous();
        f.send("QUICKSCAN=off");
        benchmark::DoNotOptimize(NPD);
    }
}

void LastPage_Sqlite(benchmark::State& state)
{
    openFiles(state.range(0));
    Raw raw(state.range(0));
    sqlite3_stmt* s = raw.statement(std::string(Columns) + "ORDER BY NAME DESC, rowid DESC LIMIT 20");
    PeopleRecord r;
    for (auto _ : state)
        benchmark::DoNotOptimize(stepRows(s, r));
}

// ---- first-letter locate: key order from a typed letter, one read

void Locate_Driver(benchmark::State& state)
{
    openFiles(state.range(0));
    rt::DataFile& f = zavo::peopleFile();
    int i = 0;
    for (auto _ : state) {
        clear(NPD);
        rt::assignText(NPD.NAME, Letters[i++ % LetterCount]);
        f.setFromBuffer(zavo::KEY_NAME());
        f.next();
        benchmark::DoNotOptimize(NPD);
    }
}

void Locate_Sqlite(benchmark::State& state) { readFromLetter_Sqlite(state, 1); }

// ---- the update rule's file work: in a transaction, re-read, compare, write

void UpdateRule_Driver(benchmark::State& state)
{
    openFiles(state.range(0));
    bench::updateRule(state, savedPositions());
}

// The same with the durability the program had before: SQLite's FULL, which leaves the
// journal's removal unsynced in its folder. Beside UpdateRule_Driver (EXTRA), what a change
// that survives a power loss costs.
void UpdateRule_DriverUnsyncedRemoval(benchmark::State& state)
{
    openFiles(state.range(0));
    auto reopen = [] { // the thread's connection is made afresh, with the durability chosen
        zavo::peopleFile().close();
        rt::DataFile::setDirectory(rt::DataFile::directory());
        zavo::peopleFile().open();
    };
    rt::files::useDurability(rt::files::Durability::Full);
    reopen();
    bench::updateRule(state, savedPositions());
    rt::files::useDurability(rt::files::Durability::Extra);
    reopen();
}
BENCHMARK(UpdateRule_DriverUnsyncedRemoval)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void UpdateRule_Sqlite(benchmark::State& state)
{
    openFiles(state.range(0));
    Raw raw(state.range(0));
    sqlite3_stmt* ids = raw.statement("SELECT rowid FROM records WHERE NAME >= ?1 ORDER BY NAME, rowid LIMIT 1");
    std::vector<std::int64_t> rowids;
    for (const char* letter : Letters) {
        sqlite3_bind_text(ids, 1, letter, -1, SQLITE_STATIC);
        sqlite3_step(ids);
        rowids.push_back(sqlite3_column_int64(ids, 0));
        sqlite3_reset(ids);
    }
    sqlite3_stmt* get = raw.statement(std::string(Columns) + "WHERE rowid = ?1");
    sqlite3_stmt* put = raw.statement("UPDATE records SET NAME = ?1, ADDR1 = ?2, ADDR2 = ?3, ADDR3 = ?4, FAMILYNBR = ?5 "
                                      "WHERE rowid = ?6");
    PeopleRecord r;
    std::int64_t rowid = 0;
    int i = 0;
    for (auto _ : state) {
        const std::int64_t id = rowids[std::size_t(i++ % LetterCount)];
        sqlite3_bind_int64(get, 1, id);
        sqlite3_step(get);
        readRow(get, r, rowid);
        sqlite3_reset(get);
        const PeopleRecord saved = r;
        rt::assignText(r.ADDR3, "XX " + std::to_string(i));
        raw.exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(get, 1, id);
        sqlite3_step(get);
        PeopleRecord stored;
        readRow(get, stored, rowid);
        sqlite3_reset(get);
        if (std::memcmp(&stored, &saved, sizeof saved) == 0) {
            const rt::TextField<25>* fields[] = {&r.NAME, &r.ADDR1, &r.ADDR2, &r.ADDR3};
            for (int f = 0; f < 4; ++f) {
                const std::string text = rt::clippedText(*fields[f]);
                sqlite3_bind_text(put, f + 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            }
            sqlite3_bind_int(put, 5, r.FAMILYNBR);
            sqlite3_bind_int64(put, 6, id);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        raw.exec("COMMIT");
    }
}

} // namespace

#define ZAVO_PAIR(name)                                                                           \
    BENCHMARK(name##_Driver)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);              \
    BENCHMARK(name##_Sqlite)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond)

ZAVO_PAIR(PageFill);
ZAVO_PAIR(Reanchor);
ZAVO_PAIR(LastPage);
ZAVO_PAIR(Locate);
ZAVO_PAIR(UpdateRule);

BENCHMARK_MAIN();
