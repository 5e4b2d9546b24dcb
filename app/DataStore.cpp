#include "app/DataStore.h"

#include <QSettings>

#include <cstdlib>

#include "files/StoreChoice.h"

namespace zavo {

bool databaseUrl(const std::optional<std::string>& commandLineUrl, std::string& url, std::string& problem)
{
    if (commandLineUrl) {
        url = *commandLineUrl;
        return true;
    }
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

bool chooseDataStore(const std::optional<std::string>& commandLineUrl, std::string& message)
{
    std::string url;
    return databaseUrl(commandLineUrl, url, message) && rt::files::chooseStore(url, message);
}

} // namespace zavo
