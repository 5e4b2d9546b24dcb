#pragma once
// The PostgreSQL server of a benchmark run: a private cluster started for the run
// (tests/postgres/cluster.sh, CLUSTER_SCRIPT) and stopped at its end, unless
// ZAVO_BENCH_DATABASE names one. Each data set lives in a schema of its own.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace bench {

class PrivateServer {
public:
    PrivateServer()
    {
        if (const char* url = std::getenv("ZAVO_BENCH_DATABASE")) {
            url_ = url;
            return;
        }
        char pattern[] = "/tmp/zavo-bench-pg-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            throw std::runtime_error("no state file");
        ::close(fd);
        state_ = pattern;
        if (std::system((std::string(CLUSTER_SCRIPT) + " start " + state_).c_str()) != 0)
            throw std::runtime_error("the private server did not start");
        std::ifstream in(state_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("URL=", 0) == 0)
                url_ = line.substr(4);
    }
    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    void stop()
    {
        if (!state_.empty())
            std::system((std::string(CLUSTER_SCRIPT) + " stop " + state_).c_str());
        state_.clear();
    }
    // The connection string of `schema` (made on first use).
    std::string urlFor(const std::string& schema)
    {
        if (made_.insert(schema).second) {
            PGconn* c = PQconnectdb(url_.c_str());
            PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
            PQclear(PQexec(c, ("CREATE SCHEMA IF NOT EXISTS " + schema).c_str()));
            PQfinish(c);
        }
        return url_ + "?options=-csearch_path%3D" + schema;
    }

private:
    std::string url_, state_;
    std::set<std::string> made_;
};

// Runs the registered benchmarks on the server of the run, made `server` for them: `before`
// first, `after` at the end. A benchmark that throws ends the program without unwinding: the
// server is stopped all the same.
inline int runOnServer(int argc, char** argv, PrivateServer*& server, const std::function<void()>& before,
                       const std::function<void()>& after)
{
    benchmark::Initialize(&argc, argv);
    PrivateServer ours;
    server = &ours;
    static PrivateServer* running = nullptr;
    running = &ours;
    std::set_terminate([] {
        running->stop();
        std::abort();
    });
    before();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    after();
    return 0;
}

} // namespace bench
