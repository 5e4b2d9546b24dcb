#pragma once
// The PostgreSQL store: each data file is a table named as the file in lower case, its fields
// columns in lower case plus a bigint identity "id" that gives the file order, and each key an
// index on the fields (text folded to ASCII lower case, compared bytewise) and "id" as the tie-
// break, so that the order is the SQLite store's. Every seek is a row comparison on an index.

#include <memory>
#include <string>

#include "files/FileDriver.h"

namespace rt::files {

// A store over the server named by the libpq connection string `url`. Connections are made on
// first use, one per logical thread.
std::unique_ptr<Store> makePostgresStore(const std::string& url);

} // namespace rt::files
