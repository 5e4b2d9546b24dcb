#pragma once
// Where this run's data files live: `--database URL` on the command line, else the
// ZAVODEMO_DATABASE environment variable, else `url=` in the [database] group of the settings
// file (~/.config/zavodemo/zavodemo.conf); without any, the SQLite files in the working folder.
//
// Passwords come from libpq's own means (~/.pgpass, PGPASSWORD), never from the command line,
// where every local user reads them in the process list, nor from the settings file: a URL
// there that holds one is refused. The environment (readable by the user alone) may hold one.

#include <optional>
#include <string>

namespace zavo {

struct StoreRequest {
    std::string url;     // empty: SQLite
    std::string problem; // not empty: the start is refused, with this text
};

// The URL the run is to use, taken from the command line's `--database`, the environment and
// the settings file in that order; a password on the command line or in the settings file
// refuses the start.
StoreRequest requestedStore(const std::optional<std::string>& commandLineUrl);

// Blanks out of `argv`, in place, every word that holds a database password, so that the
// process list shows stars from then on.
void hidePasswords(int argc, char** argv);

// Chooses the store for the run; false with a message naming the server when it cannot be used.
bool chooseDataStore(const StoreRequest& request, std::string& message);

} // namespace zavo
