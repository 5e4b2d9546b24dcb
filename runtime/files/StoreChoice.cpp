#include "files/StoreChoice.h"

#include <libpq-fe.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "core/Errors.h"
#include "files/FileDriver.h"
#include "files/Postgres.h"
#include "files/PostgresFile.h"
#include "files/SqliteFile.h"
#include "core/Runtime.h"

namespace rt::files {

namespace {

// The password written into the connection string itself, if any.
std::string ownPassword(const std::string& url)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    PQfreemem(error);
    std::string password;
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val)
            password = o->val;
    PQconninfoFree(options);
    if (password.empty()) {
        // A string that does not parse may still hold one: user:password@ in a URL.
        const std::size_t scheme = url.find("://"), at = url.find('@');
        if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
            const std::size_t colon = url.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at)
                password = url.substr(colon + 1, at - colon - 1);
        }
    }
    return password;
}

std::string withoutPassword(std::string text, const std::string& url)
{
    const std::string password = ownPassword(url);
    if (password.empty())
        return text;
    for (std::size_t at; (at = text.find(password)) != std::string::npos;)
        text.replace(at, password.size(), "****");
    return text;
}

Store& postgresStore(const std::string& url)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Store>> stores; // kept for the run: files refer to them
    std::lock_guard lock(mutex);
    std::unique_ptr<Store>& store = stores[url];
    if (!store)
        store = makePostgresStore(url);
    return *store;
}
} // namespace

Store& StoreState::current() const
{
    Store* store = store_.load();
    return store ? *store : sqliteStore();
}

std::string StoreState::directory() const
{
    std::lock_guard lock(directoryMutex_);
    return directory_;
}

void StoreState::setDirectory(const std::string& dir)
{
    std::lock_guard lock(directoryMutex_);
    directory_ = dir.empty() ? "." : dir;
    ++directoryGeneration_;
}

bool holdsPassword(const std::string& url) { return !ownPassword(url).empty(); }

bool storeOutOfReach()
{
    // SQLSTATE class 08 is the connection's own trouble; 57P01 to 57P03 a server that is
    // shutting down, restarting or not yet accepting connections.
    const std::string state = fileErrorCode();
    return errorCode() == Error::FileSystemError &&
           (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03");
}

bool chooseStore(const std::string& url, std::string& message)
{
    if (url.empty()) {
        runtime().part<StoreState>().use(sqliteStore());
        return true;
    }
    std::string problem;
    const std::string server = serverName(url, problem);
    if (server.empty()) {
        message = "The database URL is not valid: " + withoutPassword(problem, url);
        return false;
    }
    PGconn* probe = connectTo(url);
    const bool reached = probe && PQstatus(probe) == CONNECTION_OK;
    const std::string why = connectionProblem(probe);
    PQfinish(probe);
    if (!reached) {
        message = "Cannot reach the database server " + server + ": " + withoutPassword(why, url);
        return false;
    }
    runtime().part<StoreState>().use(postgresStore(url));
    return true;
}

} // namespace rt::files
