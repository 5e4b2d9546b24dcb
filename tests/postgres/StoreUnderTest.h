#pragma once
// The store a test's data files live in, one of the two drivers: a fresh folder of SQLite files
// or a fresh schema on the private PostgreSQL server. Back to SQLite at the end of the test.

#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "files/DataFile.h"
#include "files/StoreChoice.h"

enum class Driver { Sqlite, Postgres };

inline std::string driverName(const ::testing::TestParamInfo<Driver>& info)
{
    return info.param == Driver::Sqlite ? "Sqlite" : "Postgres";
}

inline const auto BothDrivers = ::testing::Values(Driver::Sqlite, Driver::Postgres);

class StoreUnderTest {
public:
    StoreUnderTest(Driver driver, std::string folder) : folder_(std::move(folder))
    {
        rt::DataFile::setDirectory(folder_);
        if (driver == Driver::Postgres)
            database_.emplace();
        std::string message;
        if (!rt::files::chooseStore(database_ ? database_->url() : "", message))
            throw std::runtime_error(message);
    }
    ~StoreUnderTest()
    {
        std::string message;
        rt::files::chooseStore("", message);
    }
    StoreUnderTest(const StoreUnderTest&) = delete;
    StoreUnderTest& operator=(const StoreUnderTest&) = delete;

    bool isServer() const { return database_.has_value(); }
    // What another station is started on: the folder or the server's URL.
    std::string location() const { return database_ ? database_->url() : folder_; }
    const TestDatabase& database() const { return *database_; }

private:
    std::string folder_;
    std::optional<TestDatabase> database_;
};
