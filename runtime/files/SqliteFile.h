#pragma once
// The SQLite store: one database per data file (<directory>/<name>.db) holding the records in
// a rowid table (rowid = the order records lie in the file) and one index per key, reached by
// each logical thread through a connection of its own (ThreadConnection).

#include "files/FileDriver.h"

namespace rt::files {

Store& sqliteStore();

} // namespace rt::files
