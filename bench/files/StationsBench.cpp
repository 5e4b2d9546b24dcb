// Stations changing people at once on one PostgreSQL server: 1, 2, 8, 20 and 50 stations, all
// on different people or all on one person, each running the people update rule's file work
// (read the person as a form does; then in a transaction re-read it locked, compare it with the
// saved copy and write the edit) as fast as it can. Beside each, the same statements sent
// through bare libpq by as many connections, in the same run.
//
// A station is an OS thread with a connection of its own, as each station has; the server
// cannot tell it from a process on another machine. Each edit adds one to the person's ADDR2
// (a counter), so at the end each person's counter must have grown by exactly the changes
// accepted on it: anything less is a lost update.
//
// Each configuration runs twice: flat out (every station saves its next change as soon as the
// last is through: what the server takes in all) and paced (each station saves a change every
// 50 ms, twenty a second, so that 50 stations offer 1,000 changes a second: the wait a user sees
// while the others work). Counters: accepted changes a second (all stations), the rule's p50
// and p99 in milliseconds (from the transaction's start to its commit), changes refused because
// the stored person had changed meanwhile, failures (an error), and lost updates. At the end a summary gives the
// ratios the stations are held to. ZAVO_STATIONS_SECONDS sets each run's length (default 2).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/PrivateServer.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/StoreChoice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int StationCounts[] = {1, 2, 8, 20, 50};
constexpr int MostStations = 50;

enum class Target { Different, One };
enum class Way { Program, Raw };
// As fast as a station can (what the server takes in all), or each station saving a change
// every PacedMillis (the wait a user sees while the others work).
enum class Pace { Flat, Paced };
constexpr int PacedMillis = 50;

bench::PrivateServer* gServer = nullptr;
std::string gUrl;

std::string personName(int station) { return "Station " + std::to_string(100 + station); }

double runSeconds()
{
    const char* s = std::getenv("ZAVO_STATIONS_SECONDS");
    return s ? std::max(0.2, std::atof(s)) : 2.0;
}

// What one station saw.
struct Tally {
    long accepted = 0, refused = 0, failed = 0;
    std::vector<double> micros; // each rule's transaction
};

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::string incremented(const std::string& counter) { return std::to_string(std::atol(counter.c_str()) + 1); }

// ---- through the program's data layer

// Waits for the station's next turn when it is paced.
class Turns {
public:
    Turns(Pace pace, int station, int stations)
        : pace_(pace), next_(Clock::now() + std::chrono::milliseconds(PacedMillis) * station / stations)
    {
    }
    void await()
    {
        if (pace_ == Pace::Flat)
            return;
        std::this_thread::sleep_until(next_);
        next_ += std::chrono::milliseconds(PacedMillis);
    }

private:
    Pace pace_;
    Clock::time_point next_;
};

void programStation(const std::string& name, Turns turns, Clock::time_point end, Tally& tally)
{
    rt::DataFile& f = zavo::peopleFile();
    clear(NPD);
    rt::assignText(NPD.NAME, name);
    f.setFromBuffer(zavo::KEY_NAME());
    f.next();
    if (rt::errorCode() != 0)
        throw std::runtime_error("no " + name + ": " + rt::fileError());
    const std::string position = f.position(zavo::KEY_NAME());
    for (turns.await(); Clock::now() < end; turns.await()) {
        f.reget(zavo::KEY_NAME(), position); // as the form reads it
        const PeopleRecord saved = NPD;
        PeopleRecord edited = NPD;
        rt::assignText(edited.ADDR2, incremented(rt::clippedText(saved.ADDR2)));
        const Clock::time_point start = Clock::now();
        rt::logout(2, {&f});
        f.reget(zavo::KEY_NAME(), position);
        const bool same = rt::errorCode() == 0 && std::memcmp(&NPD, &saved, sizeof saved) == 0;
        bool written = false;
        if (same) {
            NPD = edited;
            f.put();
            if (rt::errorCode() == 0)
                rt::commit();
            else
                rt::rollback();
            written = rt::errorCode() == 0;
        } else {
            rt::rollback();
        }
        tally.micros.push_back(microsSince(start));
        written ? ++tally.accepted : same ? ++tally.failed : ++tally.refused;
    }
}

// ---- the same statements through bare libpq

class RawConnection {
public:
    RawConnection() : c_(PQconnectdb(gUrl.c_str()))
    {
        if (PQstatus(c_) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(c_));
        prepare("read", "SELECT id, name, addr1, addr2, addr3, familynbr FROM zavodem1 WHERE id = $1");
        prepare("locked", "SELECT id, name, addr1, addr2, addr3, familynbr FROM zavodem1 WHERE id = $1 FOR UPDATE");
        prepare("write", "UPDATE zavodem1 SET name = $2, addr1 = $3, addr2 = $4, addr3 = $5, familynbr = $6 WHERE id = $1");
    }
    ~RawConnection() { PQfinish(c_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    std::vector<std::string> row(const char* statement, const std::string& id)
    {
        const char* value = id.c_str();
        PGresult* r = PQexecPrepared(c_, statement, 1, &value, nullptr, nullptr, 0);
        std::vector<std::string> fields;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            for (int i = 0; i < PQnfields(r); ++i)
                fields.push_back(PQgetvalue(r, 0, i));
        PQclear(r);
        return fields;
    }
    bool write(const std::vector<std::string>& fields)
    {
        std::vector<const char*> values;
        for (const std::string& f : fields)
            values.push_back(f.c_str());
        return ok(PQexecPrepared(c_, "write", int(values.size()), values.data(), nullptr, nullptr, 0));
    }
    bool exec(const char* sql) { return ok(PQexec(c_, sql)); }
    std::string idOf(const std::string& name)
    {
        const char* value = name.c_str();
        PGresult* r = PQexecParams(c_, "SELECT id FROM zavodem1 WHERE name = $1", 1, nullptr, &value, nullptr, nullptr, 0);
        std::string id = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return id;
    }

private:
    void prepare(const char* name, const char* sql) { PQclear(PQprepare(c_, name, sql, 0, nullptr)); }
    static bool ok(PGresult* r)
    {
        const bool good = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return good;
    }
    PGconn* c_;
};

void rawStation(const std::string& name, Turns turns, Clock::time_point end, Tally& tally)
{
    RawConnection c;
    const std::string id = c.idOf(name);
    for (turns.await(); Clock::now() < end; turns.await()) {
        const std::vector<std::string> saved = c.row("read", id);
        std::vector<std::string> edited = saved;
        edited.at(3) = incremented(saved.at(3));
        const Clock::time_point start = Clock::now();
        c.exec("BEGIN ISOLATION LEVEL READ COMMITTED; SET LOCAL lock_timeout = '2000ms'");
        const bool same = c.row("locked", id) == saved;
        const bool written = same && c.write(edited) && c.exec("COMMIT");
        if (!written)
            c.exec("ROLLBACK");
        tally.micros.push_back(microsSince(start));
        written ? ++tally.accepted : same ? ++tally.failed : ++tally.refused;
    }
}

// ---- the runs

// Every person's counter, by name.
std::map<std::string, long> counters()
{
    RawConnection c;
    std::map<std::string, long> values;
    for (int s = 0; s < MostStations; ++s) {
        const std::vector<std::string> row = c.row("read", c.idOf(personName(s)));
        values[personName(s)] = std::atol(row.at(3).c_str());
    }
    return values;
}

struct Figures {
    double changesPerSecond = 0, p50 = 0, p99 = 0;
};
std::map<std::string, Figures> gFigures;

std::string runName(Pace pace, Target target, int stations, Way way)
{
    return std::string(pace == Pace::Flat ? "flat/" : "paced/") + (target == Target::Different ? "different" : "one") +
           "/" + std::to_string(stations) + "/" + (way == Way::Program ? "program" : "raw");
}

void stationsRun(benchmark::State& state, Pace pace, Target target, int stations, Way way)
{
    for (auto _ : state) {
        const std::map<std::string, long> before = counters();
        std::vector<Tally> tallies(static_cast<std::size_t>(stations));
        std::vector<std::thread> threads;
        std::exception_ptr failure;
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(runSeconds()));
        for (int s = 0; s < stations; ++s)
            threads.emplace_back([&, s] {
                try {
                    const std::string name = personName(target == Target::Different ? s : 0);
                    const Turns turns(pace, s, stations);
                    way == Way::Program ? programStation(name, turns, end, tallies[std::size_t(s)])
                                        : rawStation(name, turns, end, tallies[std::size_t(s)]);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        for (std::thread& t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (failure)
            std::rethrow_exception(failure);
        state.SetIterationTime(seconds);

        Tally all;
        for (const Tally& t : tallies) {
            all.accepted += t.accepted;
            all.refused += t.refused;
            all.failed += t.failed;
            all.micros.insert(all.micros.end(), t.micros.begin(), t.micros.end());
        }
        std::sort(all.micros.begin(), all.micros.end());
        auto percentile = [&](double p) {
            return all.micros.empty() ? 0.0 : all.micros[std::min(all.micros.size() - 1, std::size_t(p * double(all.micros.size())))] / 1000.0;
        };
        long grown = 0;
        const std::map<std::string, long> after = counters();
        for (const auto& [name, value] : after)
            grown += value - before.at(name);

        const Figures figures{double(all.accepted) / seconds, percentile(0.50), percentile(0.99)};
        gFigures[runName(pace, target, stations, way)] = figures;
        state.counters["changes_per_s"] = figures.changesPerSecond;
        state.counters["p50_ms"] = figures.p50;
        state.counters["p99_ms"] = figures.p99;
        state.counters["refused"] = double(all.refused);
        state.counters["failed"] = double(all.failed);
        state.counters["lost"] = double(all.accepted - grown);
    }
}

const bool registered = [] {
    for (Pace pace : {Pace::Flat, Pace::Paced})
        for (Target target : {Target::Different, Target::One})
            for (int stations : StationCounts)
                for (Way way : {Way::Program, Way::Raw})
                    benchmark::RegisterBenchmark(("BM_Stations/" + runName(pace, target, stations, way)).c_str(),
                                                 [=](benchmark::State& s) { stationsRun(s, pace, target, stations, way); })
                        ->Iterations(1)
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond);
    return true;
}();

// The people the stations change, in a schema of their own, made afresh for the run.
void seedPeople()
{
    gUrl = gServer->urlFor("stations");
    std::string problem;
    if (!rt::files::chooseStore(gUrl, problem))
        throw std::runtime_error(problem);
    rt::DataFile& f = zavo::peopleFile();
    zavo::startEmpty();
    if (rt::errorCode() != 0)
        throw std::runtime_error("cannot open the people: " + rt::fileError());
    rt::logout(2, {&f});
    for (int s = 0; s < MostStations; ++s) {
        clear(NPD);
        rt::assignText(NPD.NAME, personName(s));
        rt::assignText(NPD.ADDR1, "1 High Street");
        rt::assignText(NPD.ADDR2, "0");
        NPD.FAMILYNBR = std::int16_t(s);
        f.add();
    }
    rt::commit();
    if (rt::errorCode() != 0)
        throw std::runtime_error("cannot write the people: " + rt::fileError());
}

void printSummary()
{
    auto ratio = [](const std::string& a, const std::string& b) {
        const auto ia = gFigures.find(a), ib = gFigures.find(b);
        return ia == gFigures.end() || ib == gFigures.end() ? std::make_pair(0.0, 0.0)
                                                            : std::make_pair(ia->second.changesPerSecond / ib->second.changesPerSecond,
                                                                             ia->second.p99 / ib->second.p99);
    };
    for (const std::string way : {"program", "raw"}) {
        const auto eight = ratio("flat/different/8/" + way, "flat/different/1/" + way);
        const auto fifty = ratio("paced/different/50/" + way, "paced/different/1/" + way);
        std::printf("%s: flat out, 8 stations on different people accept %.1f x one station's changes a second; "
                    "paced, 50 stations on different people wait %.1f x one station's p99\n",
                    way.c_str(), eight.first, fifty.second);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runOnServer(argc, argv, gServer, seedPeople, [] {
        zavo::peopleFile().close();
        printSummary();
    });
}
