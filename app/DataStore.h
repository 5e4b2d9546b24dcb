#pragma once
// Where this run's data files live: `--database URL` on the command line, else the
// ZAVODEMO_DATABASE environment variable, else `url=` in the [database] group of the settings
// file (~/.config/zavodemo/zavodemo.conf); without any, the SQLite files in the working folder.
//
// Passwords come from libpq's own means (~/.pgpass, PGPASSWORD), never from the command line,
// where every local user reads them in the process list, nor from the settings file: a URL
// there that holds one is refused. The environment (readable by the user alone) may hold one.

#include <string>

namespace zavo {

struct StoreRequest {
    std::string url;     // empty: SQLite
    std::string problem; // not empty: the start is refused, with this text
};

// The URL the run is to use, taken from `argv`, the environment and the settings file in that
// order. A password on the command line is blanked out of `argv` in place (the process list
// shows stars from then on) and refuses the start, as one in the settings file does.
StoreRequest requestedStore(int argc, char** argv);

// Chooses the store for the run; false with a message naming the server when it cannot be used.
bool chooseDataStore(const StoreRequest& request, std::string& message);

} // namespace zavo
