#include "app/DataStore.h"

#include <QSettings>

#include <cstdlib>
#include <cstring>

#include "files/StoreChoice.h"

namespace zavo {

namespace {
constexpr char Option[] = "--database";
constexpr std::size_t OptionLength = sizeof Option - 1;

// Where the value of `--database URL` or `--database=URL` starts in `argv`; null when not given.
char* commandLineUrl(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], Option) == 0 && i + 1 < argc)
            return argv[i + 1];
        if (std::strncmp(argv[i], Option, OptionLength) == 0 && argv[i][OptionLength] == '=')
            return argv[i] + OptionLength + 1;
    }
    return nullptr;
}

std::string refusedPassword(const std::string& where)
{
    return "The database URL " + where + " holds a password; keep it in ~/.pgpass or PGPASSWORD instead.";
}
} // namespace

StoreRequest requestedStore(int argc, char** argv)
{
    if (char* given = commandLineUrl(argc, argv)) {
        StoreRequest request{given, {}};
        if (rt::files::holdsPassword(request.url)) {
            std::memset(given, '*', std::strlen(given));
            request = {{}, refusedPassword("given with --database")};
        }
        return request;
    }
    if (const char* environment = std::getenv("ZAVODEMO_DATABASE"); environment && *environment)
        return {environment, {}};
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zavodemo"),
                             QStringLiteral("zavodemo"));
    const std::string url = settings.value(QStringLiteral("database/url")).toString().toStdString();
    if (!url.empty() && rt::files::holdsPassword(url))
        return {{}, refusedPassword("in " + settings.fileName().toStdString())};
    return {url, {}};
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
