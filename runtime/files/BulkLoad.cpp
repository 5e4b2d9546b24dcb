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

    bool begin()
    {
        switch (files_.size()) {
        case 1: logout(60, {files_[0]}); break;
        case 2: logout(60, {files_[0], files_[1]}); break;
        default: setError(Error::TransactionActive); return false; // the loader serves one or two files
        }
        open_ = errorCode() == 0;
        return open_;
    }

    bool add(DataFile& file)
    {
        if (!open_)
            return false;
        FileDriver* driver = DataFileAccess::driver(file);
        if (!driver || !driver->appendsInBulk()) {
            file.add();
            return ok();
        }
        std::vector<std::string>& batch = pending_[&file];
        batch.emplace_back(DataFileAccess::buffer(file), file.declaration().recordSize);
        return batch.size() < BatchRecords || flush(file);
    }

    bool finish()
    {
        for (auto& [file, batch] : pending_)
            if (!batch.empty() && !flush(*file))
                return false;
        if (!open_)
            return false;
        open_ = false;
        commit();
        return errorCode() == 0;
    }

    ~Writer()
    {
        if (open_)
            rollback();
    }

private:
    bool flush(DataFile& file)
    {
        std::vector<std::string>& batch = pending_[&file];
        const bool written = DataFileAccess::driver(file)->appendAll(batch);
        batch.clear();
        return written || ok();
    }
    // Any failure rolls the whole load back, keeping the failure's error.
    bool ok()
    {
        if (errorCode() == 0)
            return true;
        const int code = errorCode();
        const std::string text = fileError(), driverCode = fileErrorCode();
        rollback();
        open_ = false;
        code == Error::FileSystemError ? setDriverError(text, driverCode) : setError(code);
        return false;
    }

    std::vector<DataFile*> files_;
    std::map<DataFile*, std::vector<std::string>> pending_;
    bool open_ = false;
};

BulkLoad::BulkLoad(std::vector<DataFile*> files) : writer_(std::make_unique<Writer>(std::move(files)))
{
    writer_->begin();
}

BulkLoad::~BulkLoad() = default;

bool BulkLoad::add(DataFile& file) { return writer_->add(file); }

bool BulkLoad::finish() { return writer_->finish(); }

} // namespace rt::files
