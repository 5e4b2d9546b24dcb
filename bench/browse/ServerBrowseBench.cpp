// The people browse's page operations and the people update rule on the PostgreSQL store, on
// 1,000 and 1,000,000 people, each what the user waits for beside the minimal hand-written
// equivalent through bare libpq in the same run: opening (the initial fill), page down, to the
// bottom, a first-letter jump, a forced refresh, and the update rule's transaction. The plain
// side of a page reads only what the page shows (the key and the four shown columns) by one
// keyset seek on the name index from the row it showed last; the program's side is the browse's
// page list with its window, as the user meets it.
//
// The server is a private cluster started for the run (tests/postgres/cluster.sh) and stopped
// at its end, unless ZAVO_BENCH_DATABASE names one; the people are generated into a schema per
// size the first time.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PageOperations.h"
#include "SampleData.h"
#include "common/PrivateServer.h"
#include "common/UpdateRule.h"
#include "browse/PageList.h"
#include "browse/PeopleList.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/StoreChoice.h"
#include "globals/Handshake.h"

namespace {

using bench::LetterCount;
using bench::Letters;
const std::string Fold = "translate(name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\"";

bench::PrivateServer* gServer = nullptr;

// Opens the people table of `people` people on the server, generating it when missing.
void openFiles(std::int64_t people)
{
    static std::int64_t opened = -1;
    if (opened == people)
        return;
    zavo::peopleFile().close();
    zavo::relationsFile().close();
    std::string problem;
    if (!rt::files::chooseStore(gServer->urlFor("bench_" + std::to_string(people)), problem))
        throw std::runtime_error(problem);
    zavo::peopleFile().open();
    if (rt::errorCode() != 0 || zavo::peopleFile().records() != people) {
        zavo::peopleFile().close();
        zavo::sample::Written written;
        if (!zavo::sample::writeSampleData(".", people, 1, written))
            throw std::runtime_error("cannot write the sample people: " + rt::fileError());
        zavo::peopleFile().open();
    }
    opened = people;
}

struct RawRow {
    std::string id, name, addr1, addr2, addr3, family;
};

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The same table through a bare libpq connection: a page is one keyset seek for the shown
// columns; the update rule reads and writes the whole row.
class Raw {
public:
    explicit Raw(std::int64_t people) : conn_(PQconnectdb(gServer->urlFor("bench_" + std::to_string(people)).c_str())) {}
    ~Raw() { PQfinish(conn_); }

    std::vector<RawRow> first(int rows) { return read("first", Shown + " ORDER BY " + order(""), {std::to_string(rows)}); }
    std::vector<RawRow> last(int rows)
    {
        return read("last", Shown + " ORDER BY " + order(" DESC"), {std::to_string(rows)});
    }
    std::vector<RawRow> after(const RawRow& anchor, int rows, bool inclusive = false)
    {
        return read(inclusive ? "from" : "after",
                    Shown + " WHERE (" + Fold + ", id) " + (inclusive ? ">=" : ">") + " ($2, $3) ORDER BY " + order(""),
                    {std::to_string(rows), lowerAscii(anchor.name), anchor.id});
    }
    std::vector<RawRow> before(const RawRow& anchor, int rows)
    {
        return read("before", Shown + " WHERE (" + Fold + ", id) < ($2, $3) ORDER BY " + order(" DESC"),
                    {std::to_string(rows), lowerAscii(anchor.name), anchor.id});
    }
    std::vector<RawRow> fromName(const std::string& name, int rows)
    {
        return after({"-9223372036854775808", name, "", "", "", ""}, rows, true);
    }
    std::vector<RawRow> byId(const std::string& id, bool locked)
    {
        return read(locked ? "locked" : "byid", Select + " WHERE id = $1" + (locked ? " FOR UPDATE" : ""), {id});
    }
    void update(const RawRow& r)
    {
        read("update",
             "UPDATE zavodem1 SET name = $1, addr1 = $2, addr2 = $3, addr3 = $4, familynbr = $5 WHERE id = $6",
             {r.name, r.addr1, r.addr2, r.addr3, r.family, r.id});
    }
    void exec(const char* sql) { PQclear(PQexec(conn_, sql)); }
    void begin() { exec("BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = '2000ms'"); }

private:
    const std::string Select = "SELECT id, name, addr1, addr2, addr3, familynbr FROM zavodem1";
    const std::string Shown = "SELECT id, name, addr1, addr2, addr3 FROM zavodem1";
    static std::string order(const char* direction)
    {
        return Fold + direction + ", id" + direction + " LIMIT $1";
    }

    std::vector<RawRow> read(const std::string& name, const std::string& sql, const std::vector<std::string>& params)
    {
        if (!prepared_.count(name)) {
            PQclear(PQprepare(conn_, name.c_str(), sql.c_str(), int(params.size()), nullptr));
            prepared_[name] = true;
        }
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p.c_str());
        PGresult* r = PQexecPrepared(conn_, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        std::vector<RawRow> rows;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQnfields(r) >= 5)
            for (int i = 0; i < PQntuples(r); ++i)
                rows.push_back({PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), PQgetvalue(r, i, 2), PQgetvalue(r, i, 3),
                                PQgetvalue(r, i, 4), PQnfields(r) > 5 ? PQgetvalue(r, i, 5) : ""});
        else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        PQclear(r);
        return rows;
    }

    PGconn* conn_;
    std::map<std::string, bool> prepared_;
};

using Operations = bench::PageOperations<openFiles, Raw>;

const bool registered = Operations::registerAll();

// ---- the update rule's file work: a transaction that re-reads the row locked, compares it
// with the saved copy and writes it

void BM_UpdateRule(benchmark::State& state)
{
    openFiles(state.range(0));
    rt::DataFile& f = zavo::peopleFile();
    std::vector<std::string> positions;
    for (int l = 0; l < LetterCount; ++l) {
        clear(NPD);
        rt::assignText(NPD.NAME, std::string(1, Letters[l]));
        f.setFromBuffer(zavo::KEY_NAME());
        f.next();
        if (rt::errorCode() == 0)
            positions.push_back(f.position(zavo::KEY_NAME()));
    }
    bench::updateRule(state, positions);
}

void BM_UpdateRule_Raw(benchmark::State& state)
{
    openFiles(state.range(0));
    Raw raw(state.range(0));
    std::vector<std::string> ids;
    for (int l = 0; l < LetterCount; ++l) {
        const std::vector<RawRow> row = raw.fromName(std::string(1, Letters[l]), 1);
        if (!row.empty())
            ids.push_back(row.front().id);
    }
    int i = 0;
    for (auto _ : state) {
        const std::string& id = ids[std::size_t(i++) % ids.size()];
        RawRow saved = raw.byId(id, false).front();
        RawRow edited = saved;
        edited.addr3 = "XX " + std::to_string(i);
        raw.begin();
        const RawRow stored = raw.byId(id, true).front();
        if (stored.name == saved.name && stored.addr1 == saved.addr1 && stored.addr2 == saved.addr2 &&
            stored.addr3 == saved.addr3 && stored.family == saved.family)
            raw.update(edited);
        raw.exec("COMMIT");
    }
}

const bool updateRuleRegistered = (bench::pairedBenchmark("BM_UpdateRule", BM_UpdateRule, BM_UpdateRule_Raw), true);

} // namespace

int main(int argc, char** argv)
{
    return bench::runOnServer(argc, argv, gServer, [] {}, [] { zavo::peopleFile().close(); });
}
