#pragma once
// Fills data files with many records at once (generated sample data): the records of every file
// go in with one transaction, on the server by COPY in large batches, in SQLite through the
// files' own adds. The files must exist (created through their DataFile) and be open.

#include <memory>
#include <string>
#include <vector>

#include "files/DataFile.h"

namespace rt::files {

class BulkLoad {
public:
    // Begins the transaction over `files` in the store they were opened in.
    explicit BulkLoad(std::vector<DataFile*> files);
    ~BulkLoad(); // rolls back what was not finished
    BulkLoad(const BulkLoad&) = delete;
    BulkLoad& operator=(const BulkLoad&) = delete;

    // Adds the record in `file`'s buffer (as DataFile::add would, but maybe later). False with the
    // error left once anything failed.
    bool add(DataFile& file);
    // Writes what is pending and commits; false with the error left (nothing is then stored).
    bool finish();

    class Writer;

private:
    std::unique_ptr<Writer> writer_;
};

} // namespace rt::files
