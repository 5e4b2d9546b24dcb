/*
 * Loads records into one or two data files under a single transaction. Construction begins it,
 * each add either queues a copy of the record for a bulk append or writes it at once, as the
 * file's driver allows, and finish sends the queued rest and commits. The transaction belongs to
 * the calling logical thread, so one thread must make, fill and finish the load.
 */
#include "files/BulkLoad.h"

#include <map>

#include "core/Errors.h"
#include "files/FileDriver.h"

namespace rt::files {

namespace {
// Records kept per file before they go to the server in one batch.
constexpr std::size_t BatchRecords = 50000;
} // namespace

class BulkLoad::Writer {
public:
    explicit Writer(std::vector<DataFile*> files) : files_(std::move(files)) {}

    Outcome<void> begin()
    {
        if (files_.empty() || files_.size() > 2)
            return stop(Error(Error::TransactionActive)); // the loader serves one or two files
        Outcome<void> begun = DataFileAccess::logout(60, files_);
        open_ = begun.ok();
        if (!begun)
            stopped_ = begun.error();
        return begun;
    }

    Outcome<void> add(DataFile& file)
    {
        if (!open_)
            return stopped_;
        FileDriver* driver = DataFileAccess::driver(file);
        if (!driver || !driver->appendsInBulk())
            return kept(DataFileAccess::add(file));
        // Copied by length, since the caller refills the same buffer for its next record.
        std::vector<std::string>& batch = pending_[&file];
        batch.emplace_back(DataFileAccess::buffer(file), file.declaration().recordSize);
        // With 120000 adds to one file, two batches of 50000 go out here and 20000 wait for
        // finish.
        if (batch.size() < BatchRecords)
            return {};
        return flush(file);
    }

    Outcome<void> finish()
    {
        for (auto& [file, batch] : pending_)
            if (!batch.empty())
                if (Outcome<void> flushed = flush(*file); !flushed)
                    return flushed;
        if (!open_)
            return stopped_;
        // Cleared before the commit: a commit that fails has already rolled back, so the
        // destructor must not do it again.
        open_ = false;
        return DataFileAccess::commit();
    }

    ~Writer()
    {
        if (open_)
            rollback();
    }

private:
    Outcome<void> flush(DataFile& file)
    {
        std::vector<std::string>& batch = pending_[&file];
        Outcome<void> written = DataFileAccess::driver(file)->appendAll(batch);
        // Emptied whether or not the append worked; the vector keeps its capacity for the next
        // batch.
        batch.clear();
        return kept(std::move(written));
    }
    // Any failure rolls the whole load back; its error is the load's.
    Outcome<void> kept(Outcome<void> step)
    {
        if (step)
            return step;
        (void)DataFileAccess::rollback();
        open_ = false;
        return stop(step.error());
    }
    Error stop(const Error& why)
    {
        stopped_ = why;
        return why;
    }

    std::vector<DataFile*> files_;
    std::map<DataFile*, std::vector<std::string>> pending_;
    bool open_ = false;
    Error stopped_; // what ended the load before its finish
};

BulkLoad::BulkLoad(std::vector<DataFile*> files) : writer_(std::make_unique<Writer>(std::move(files)))
{
    tell(writer_->begin());
}

// Defined here because unique_ptr can delete a Writer only where the class is complete.
BulkLoad::~BulkLoad() = default;

bool BulkLoad::add(DataFile& file) { return tell(writer_->add(file)); }

bool BulkLoad::finish() { return tell(writer_->finish()); }

} // namespace rt::files
