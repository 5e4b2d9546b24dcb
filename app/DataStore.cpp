#include "app/DataStore.h"

#include <QSettings>

#include <cstdlib>
#include <cstring>

#include "files/StoreChoice.h"

namespace zavo {

namespace {
// The value of `--database URL` or `--database=URL`; empty when not given.
std::string commandLineUrl(int argc, char** argv, bool& given)
{
    given = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--database") == 0 && i + 1 < argc) {
            given = true;
            return argv[i + 1];
        }
        if (std::strncmp(argv[i], "--database=", 11) == 0) {
            given = true;
            return argv[i] + 11;
        }
    }
    return {};
}
} // namespace

bool databaseUrl(int argc, char** argv, std::string& url, std::string& problem)
{
    bool given = false;
    url = commandLineUrl(argc, argv, given);
    if (given)
        return true;
    if (const char* environment = std::getenv("ZAVODEMO_DATABASE"); environment && *environment) {
        url = environment;
        return true;
    }
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zavodemo"),
                             QStringLiteral("zavodemo"));
    url = settings.value(QStringLiteral("database/url")).toString().toStdString();
    if (!url.empty() && rt::files::holdsPassword(url)) {
        problem = "The database URL in " + settings.fileName().toStdString() +
                  " holds a password; keep it in ~/.pgpass or PGPASSWORD instead.";
        return false;
    }
    return true;
}

bool chooseDataStore(int argc, char** argv, std::string& message)
{
    std::string url;
    return databaseUrl(argc, argv, url, message) && rt::files::chooseStore(url, message);
}

} // namespace zavo
