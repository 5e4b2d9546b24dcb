#pragma once
// The database server's client library (libpq) is opened when a server is first named, not
// when the program starts: most starts use SQLite files, and libpq with what it pulls in
// (Kerberos, LDAP, TLS) would add a third to every start. The libpq functions the program
// calls are defined in PostgresLibrary.cpp and forward to the library once it is open.

#include <string>

namespace rt::files {

// Opens libpq once; false with the loader's reason when it is not installed or cannot load.
bool postgresLibraryLoaded(std::string& problem);

} // namespace rt::files
