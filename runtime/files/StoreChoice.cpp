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
#include "files/PostgresLibrary.h"
#include "files/SqliteFile.h"
#include "core/Runtime.h"

namespace rt::files {

namespace {

// A password the client library cannot be asked about: user:password@ in a URL, or the value of
// a password=... word.
std::string passwordByItsLook(const std::string& url)
{
    const std::size_t scheme = url.find("://"), at = url.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
        const std::size_t colon = url.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at)
            return url.substr(colon + 1, at - colon - 1);
    }
    for (std::size_t key = url.find("password"); key != std::string::npos; key = url.find("password", key + 1)) {
        const std::size_t equals = url.find_first_not_of(' ', key + 8);
        if (equals != std::string::npos && url[equals] == '=') {
            const std::size_t value = url.find_first_not_of(' ', equals + 1);
            return value == std::string::npos ? std::string() : url.substr(value, url.find(' ', value) - value);
        }
    }
    return {};
}

// The password written into the connection string itself, if any.
std::string ownPassword(const std::string& url)
{
    // Only a connection string (key=value words) or a URL can hold one: other words, such as
    // the program's own options, need no client library to tell.
    if (url.find('=') == std::string::npos && url.find("://") == std::string::npos)
        return {};
    std::string password, unused;
    if (postgresLibraryLoaded(unused)) {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
        PQfreemem(error);
        for (PQconninfoOption* o = options; o && o->keyword; ++o)
            if (std::string(o->keyword) == "password" && o->val)
                password = o->val;
        PQconninfoFree(options);
    }
    // A string that does not parse (or a library that cannot be loaded) may still hold one.
    return password.empty() ? passwordByItsLook(url) : password;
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
    if (!postgresLibraryLoaded(problem)) {
        message = "The database server's client library cannot be loaded: " + problem;
        return false;
    }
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
