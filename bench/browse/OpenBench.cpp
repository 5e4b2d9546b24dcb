// Opening the people file and opening the person form on files of 1,000 to 1,000,000 people,
// each beside the plain SQLite equivalent in the same run: a connection opened on the file and
// the first row of the name order read (the file), or the relations file opened and the
// person's relations read (the form). Both should cost the same whatever the file's size. The
// files are generated once and kept in /tmp/zavo-bench-files.
//
// BM_PeopleFileOpen is what a user waits for when a browse opens: the browse's own logical
// thread starts, its connection opens the file, the file check runs and the first row of the
// name order is read. BM_PeopleFileReopen is a use of the file again on a thread whose
// connection already holds it open (a second use count), which the file's first use pays once.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "SampleData.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "globals/Globals.h"
#include "testing/Headless.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string folderFor(std::int64_t people) { return "/tmp/zavo-bench-files/people-" + std::to_string(people); }

// Points the program at the files of `people` people, generating them when missing. Returns
// how long the first open of that people file in this run took (the one that checks the file),
// in milliseconds.
double useFolder(std::int64_t people)
{
    static std::map<std::int64_t, double> firstOpen;
    const std::string dir = folderFor(people);
    if (!std::filesystem::exists(dir + "/ZAVODEM2.db")) {
        std::filesystem::create_directories(dir);
        zavo::sample::Written written;
        if (!zavo::sample::writeSampleData(dir, people, 1, written))
            throw std::runtime_error("cannot write the sample files in " + dir + ": " + rt::fileError());
    }
    rt::DataFile::setDirectory(dir);
    const auto start = Clock::now();
    zavo::usePeopleFile();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    zavo::releasePeopleFile();
    return firstOpen.emplace(people, took).first->second;
}

// The first person of the name order at or after `letter`, read into this thread's buffer.
void readPersonAt(char letter)
{
    clear(NPD);
    rt::assignText(NPD.NAME, std::string(1, letter));
    zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
    zavo::peopleFile().next();
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    return s;
}

// ---- the people file: first use (the file check's open) and the first read of the name order

void readFirstPerson()
{
    zavo::usePeopleFile();
    zavo::peopleFile().set(zavo::KEY_NAME());
    zavo::peopleFile().next();
    benchmark::DoNotOptimize(NPD.FAMILYNBR);
    zavo::releasePeopleFile();
}

void BM_PeopleFileOpen(benchmark::State& state)
{
    state.counters["first_open_ms"] = useFolder(state.range(0));
    rt::testing::Headless ui;
    int failed = 0;
    for (auto _ : state)
        ui.start([&failed] {
            readFirstPerson();
            failed += rt::errorCode() != 0;
        });
    if (failed != 0)
        state.SkipWithError("the people file did not open");
}

void BM_PeopleFileReopen(benchmark::State& state)
{
    useFolder(state.range(0));
    for (auto _ : state)
        readFirstPerson();
    if (rt::errorCode() != 0)
        state.SkipWithError("the people file did not open");
}

void BM_PeopleFileOpen_Raw(benchmark::State& state)
{
    useFolder(state.range(0));
    const std::string path = folderFor(state.range(0)) + "/ZAVODEM1.db";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* s = prepare(db, "SELECT rowid, NAME, ADDR1, ADDR2, ADDR3, FAMILYNBR FROM records "
                                      "INDEXED BY key1 ORDER BY NAME, rowid LIMIT 1");
        sqlite3_step(s);
        benchmark::DoNotOptimize(sqlite3_column_int(s, 5));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
}

// ---- the person form: opened for a change while a browse holds the people file, until it
// shows the person and the first relations; closed outside the timing

void BM_PersonFormOpen(benchmark::State& state)
{
    useFolder(state.range(0));
    rt::testing::Headless ui;
    ui.start([] { zavo::usePeopleFile(); }); // the browse's use: the people file stays open
    int i = 0;
    for (auto _ : state) {
        const char letter = char('A' + (i++ % 26));
        ui.start([letter] {
            readPersonAt(letter);
            GLO::REQUEST = REQ::CHANGE;
            UPDATEPROC();
        });
        state.PauseTiming();
        rt::Window* form = ui.window("UPDATEPROC$FORMWINDOW");
        if (!form) {
            state.SkipWithError("the person form did not open");
            break;
        }
        ui.press(*form, PersonForm::CANCEL);
        state.ResumeTiming();
    }
    zavo::releasePeopleFile();
}

void BM_PersonFormOpen_Raw(benchmark::State& state)
{
    useFolder(state.range(0));
    const std::string path = folderFor(state.range(0)) + "/ZAVODEM2.db";
    int family = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* s = prepare(db, "SELECT rowid, FAMILYNBR, CHILDNAME FROM records INDEXED BY key1 "
                                      "WHERE FAMILYNBR = ?1 ORDER BY FAMILYNBR, CHILDNAME, rowid LIMIT 7");
        sqlite3_bind_int(s, 1, family++ % 30000);
        while (sqlite3_step(s) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(s, 2));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
}

#define SIZES(name)                                                                                   \
    BENCHMARK(name)->Arg(1000)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK(name##_Raw)->Arg(1000)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()

SIZES(BM_PeopleFileOpen);
BENCHMARK(BM_PeopleFileReopen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
SIZES(BM_PersonFormOpen);

} // namespace

BENCHMARK_MAIN();
