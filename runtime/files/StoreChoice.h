#pragma once
// Where the data files live, chosen once at start: the SQLite files in the data directory (the
// default) or the tables of a PostgreSQL server.

#include <string>

namespace rt::files {

// `url` empty: the SQLite files. Otherwise a libpq connection string (postgresql://user@host:port/db
// or key=value pairs) whose server is tried at once: a malformed URL, a server not reached or a
// login refused returns false with `message` naming the server (never the password), and the
// store stays as it was. Files already open stay where they are.
bool chooseStore(const std::string& url, std::string& message);

// Does the current error say that the store's server cannot be reached (a connection refused or
// lost, the server shutting down)? Such a failure passes: the same step works once it is back.
bool storeOutOfReach();

// Does the connection string carry a password of its own?
bool holdsPassword(const std::string& url);

} // namespace rt::files
