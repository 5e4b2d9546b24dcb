/*
 * Settles which store the run uses, in two steps: requestedStore finds a URL or a reason to
 * refuse, and chooseDataStore passes on that reason or hands the URL to chooseStore. hidePasswords
 * works on argv alone and has to run after the command line has been read.
 */
#include "app/DataStore.h"

#include <QSettings>

#include <cstdlib>
#include <cstring>

#include "files/StoreChoice.h"

namespace zavo {

namespace {
std::string refusedPassword(const std::string& where)
{
    // The message names the place and not the URL, so the password is not shown again.
    return "The database URL " + where + " holds a password; keep it in ~/.pgpass or PGPASSWORD instead.";
}
} // namespace

StoreRequest requestedStore(const std::optional<std::string>& commandLineUrl)
{
    if (commandLineUrl) {
        if (rt::files::holdsPassword(*commandLineUrl))
            return {{}, refusedPassword("given with --database")};
        return {*commandLineUrl, {}};
    }
    // A variable that is set but empty counts as not set, and the settings file is asked next.
    if (const char* environment = std::getenv("ZAVODEMO_DATABASE"); environment && *environment)
        return {environment, {}};
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zavodemo"),
                             QStringLiteral("zavodemo"));
    const std::string url = settings.value(QStringLiteral("database/url")).toString().toStdString();
    if (!url.empty() && rt::files::holdsPassword(url))
        return {{}, refusedPassword("in " + settings.fileName().toStdString())};
    return {url, {}};
}

void hidePasswords(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // An option's value is the word itself or, for `--option=value`, what follows the '='.
        char* value = argv[i];
        // Only a word with a leading dash is split, since a plain URL may hold a '=' of its own.
        // `--database=URL` keeps its option name and only the URL becomes stars.
        if (value[0] == '-')
            if (char* equals = std::strchr(value, '='))
                value = equals + 1;
        if (rt::files::holdsPassword(value))
            std::memset(value, '*', std::strlen(value));
    }
}

bool chooseDataStore(const StoreRequest& request, std::string& message)
{
    if (!request.problem.empty()) {
        message = request.problem;
        return false;
    }
    return rt::files::chooseStore(request.url, message);
}

} // namespace zavo
