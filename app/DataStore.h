#pragma once
// Where this run's data files live: `--database URL` on the command line, else the
// ZAVODEMO_DATABASE environment variable, else `url=` in the [database] group of the settings
// file (~/.config/zavodemo/zavodemo.conf); without any, the SQLite files in the working folder.

#include <optional>
#include <string>

namespace zavo {

// The URL the run is to use (empty: SQLite), taken from the command line's `--database`, the
// environment and the settings file in that order. False with `problem` when the settings file holds a password:
// passwords come from libpq's own means (~/.pgpass, PGPASSWORD), never from that file.
bool databaseUrl(const std::optional<std::string>& commandLineUrl, std::string& url, std::string& problem);

// Chooses the store for the run; false with a message naming the server when it cannot be used.
bool chooseDataStore(const std::optional<std::string>& commandLineUrl, std::string& message);

} // namespace zavo
