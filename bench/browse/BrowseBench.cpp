// The people browse's page operations on files of 1,000 and 1,000,000 people, each beside the
// plain prepared SQLite reads of the same rows in the same run: opening (the initial fill),
// page down, to the bottom, a first-letter jump and a forced refresh. The files are generated
// once and kept in /tmp/zavo-bench-browse.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PageOperations.h"
#include "common/RawSqlite.h"
#include "SampleData.h"
#include "globals/Handshake.h"
#include "browse/Fields.h"
#include "browse/PageList.h"
#include "browse/PeopleList.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"

namespace {

std::string folderFor(std::int64_t people) { return "/tmp/zavo-bench-browse/" + std::to_string(people); }

// Opens the cached people file of `people` people, generating it when missing or unusable.
void openFiles(std::int64_t people)
{
    static std::int64_t opened = -1;
    if (opened == people)
        return;
    zavo::peopleFile().close();
    const std::string dir = folderFor(people);
    rt::DataFile::setDirectory(dir);
    zavo::peopleFile().open();
    if (rt::errorCode() != 0) {
        zavo::peopleFile().close();
        std::filesystem::create_directories(dir);
        zavo::sample::Written written;
        if (!zavo::sample::writeSampleData(dir, people, 1, written))
            throw std::runtime_error("cannot write the sample files in " + dir + ": " + rt::fileError());
        rt::DataFile::setDirectory(dir);
        zavo::peopleFile().open();
    }
    opened = people;
}

// One row as the plain reads keep it: the shown columns and the anchor of the next read.
struct RawRow {
    std::string name, addr1, addr2, addr3;
    std::int64_t rowid = 0;
};

// The same file through a plain SQLite connection with the driver's cache size.
class Raw : bench::RawSqlite {
public:
    explicit Raw(std::int64_t people) : RawSqlite(folderFor(people) + "/ZAVODEM1.db", Access::ReadOnly) {}

    // Up to `rows` rows of the name order, from the start or after (before) an anchor.
    std::vector<RawRow> first(int rows) { return read(Select + " ORDER BY NAME, rowid LIMIT ?1", rows); }
    std::vector<RawRow> last(int rows) { return read(Select + " ORDER BY NAME DESC, rowid DESC LIMIT ?1", rows); }
    std::vector<RawRow> after(const RawRow& anchor, int rows, bool inclusive = false)
    {
        return read(Select + (inclusive ? " WHERE (NAME, rowid) >= (?2, ?3)" : " WHERE (NAME, rowid) > (?2, ?3)") +
                        " ORDER BY NAME, rowid LIMIT ?1",
                    rows, &anchor);
    }
    std::vector<RawRow> before(const RawRow& anchor, int rows)
    {
        return read(Select + " WHERE (NAME, rowid) < (?2, ?3) ORDER BY NAME DESC, rowid DESC LIMIT ?1", rows, &anchor);
    }
    std::vector<RawRow> fromName(const std::string& name, int rows)
    {
        return read(Select + " WHERE NAME >= ?2 ORDER BY NAME, rowid LIMIT ?1", rows, nullptr, &name);
    }

private:
    const std::string Select = "SELECT rowid, NAME, ADDR1, ADDR2, ADDR3 FROM records INDEXED BY key1";

    std::vector<RawRow> read(const std::string& sql, int rows, const RawRow* anchor = nullptr,
                             const std::string* name = nullptr)
    {
        sqlite3_stmt* s = statement(sql);
        sqlite3_bind_int(s, 1, rows);
        if (anchor) {
            sqlite3_bind_text(s, 2, anchor->name.data(), static_cast<int>(anchor->name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 3, anchor->rowid);
        }
        if (name)
            sqlite3_bind_text(s, 2, name->data(), static_cast<int>(name->size()), SQLITE_STATIC);
        std::vector<RawRow> out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            RawRow r;
            r.rowid = sqlite3_column_int64(s, 0);
            r.name = text(s, 1);
            r.addr1 = text(s, 2);
            r.addr2 = text(s, 3);
            r.addr3 = text(s, 4);
            out.push_back(std::move(r));
        }
        sqlite3_reset(s);
        return out;
    }
    static std::string text(sqlite3_stmt* s, int column)
    {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column));
    }
};

using Operations = bench::PageOperations<openFiles, Raw>;

const bool registered = [] {
    Operations::registerAll();
    // Through the whole file, where the reads of a large file come from the disk cache, for
    // the browse and the plain reads alike.
    bench::pairedBenchmark("BM_PageDownWholeFile", Operations::pageDown<true>, Operations::pageDownRaw<true>);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
