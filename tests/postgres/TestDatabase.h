#pragma once
// A schema of its own on the test run's private PostgreSQL server (started by the ctest fixture
// "postgres", see cluster.sh), dropped with everything in it at the end of the test.

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

class TestDatabase {
public:
    TestDatabase()
    {
        static std::atomic<int> next{0};
        server_ = serverUrl();
        schema_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(next++);
        exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
        url_ = server_ + "?options=-csearch_path%3D" + schema_ + "&application_name=" + schema_;
    }
    ~TestDatabase() { exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE"); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // A connection string that reaches this schema only; its connections carry the schema's
    // name as their application name.
    const std::string& url() const { return url_; }
    const std::string& schema() const { return schema_; }
    // Runs SQL in the schema; the server's message when it fails, else empty.
    std::string exec(const std::string& sql) const
    {
        PGconn* c = PQconnectdb((url_.empty() ? server_ : url_).c_str());
        std::string problem;
        if (PQstatus(c) != CONNECTION_OK) {
            problem = PQerrorMessage(c);
        } else {
            PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
            PGresult* r = PQexec(c, sql.c_str());
            const ExecStatusType s = PQresultStatus(r);
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                problem = PQresultErrorMessage(r);
            PQclear(r);
        }
        PQfinish(c);
        return problem;
    }
    // The single value `sql` selects ("" when none).
    std::string value(const std::string& sql) const
    {
        PGconn* c = PQconnectdb(url_.c_str());
        PGresult* r = PQexec(c, sql.c_str());
        std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        PQfinish(c);
        return v;
    }

    // The private server of this test run.
    static std::string serverUrl()
    {
        const char* state = std::getenv("ZAVO_TEST_PG_STATE");
        if (!state)
            throw std::runtime_error("ZAVO_TEST_PG_STATE is not set: run the tests through ctest, or start a server "
                                     "with tests/postgres/cluster.sh start FILE and set it to FILE");
        std::ifstream in(state);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("URL=", 0) == 0)
                return line.substr(4);
        throw std::runtime_error(std::string("no server in ") + state);
    }

private:
    std::string server_, schema_, url_;
};

// One connection to a test's schema kept for many statements, for tests that run thousands.
class SqlSession {
public:
    explicit SqlSession(const TestDatabase& db) : c_(PQconnectdb(db.url().c_str()))
    {
        if (PQstatus(c_) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(c_));
        PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
    }
    ~SqlSession() { PQfinish(c_); }
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // The server's message when `sql` fails, else empty.
    std::string exec(const std::string& sql)
    {
        PGresult* r = PQexec(c_, sql.c_str());
        const ExecStatusType s = PQresultStatus(r);
        std::string problem = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK ? "" : PQresultErrorMessage(r);
        PQclear(r);
        return problem;
    }
    // Sends `sql` without waiting for its end; finish() waits and gives the server's message
    // when it failed, else empty.
    void start(const std::string& sql) { PQsendQuery(c_, sql.c_str()); }
    std::string finish()
    {
        std::string problem;
        while (PGresult* r = PQgetResult(c_)) {
            const ExecStatusType s = PQresultStatus(r);
            if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
                problem = PQresultErrorMessage(r);
            PQclear(r);
        }
        return problem;
    }
    // The single value `sql` selects ("" when none).
    std::string value(const std::string& sql)
    {
        PGresult* r = PQexec(c_, sql.c_str());
        std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }

private:
    PGconn* c_;
};
