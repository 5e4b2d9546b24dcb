#include "DataFile.h"

#include <stdexcept>

#include "core/Errors.h"

namespace rt {

class DataFile::Impl {
public:
    FileDecl decl;
    std::function<char*()> buffer;
    std::vector<std::unique_ptr<Key>> keyObjects;
    std::vector<const Key*> keys;
};

namespace {
std::string gDirectory = ".";
}

DataFile::DataFile(FileDecl decl, std::function<char*()> buffer) : d_(std::make_unique<Impl>())
{
    d_->decl = std::move(decl);
    d_->buffer = std::move(buffer);
    int n = 0;
    for (const auto& k : d_->decl.keys) {
        d_->keyObjects.push_back(std::unique_ptr<Key>(new Key(this, ++n, k.label)));
        d_->keys.push_back(d_->keyObjects.back().get());
    }
}
DataFile::~DataFile() = default;
const FileDecl& DataFile::declaration() const { return d_->decl; }
const Key& DataFile::key(std::string_view label) const
{
    for (const Key* k : d_->keys)
        if (k->label() == label)
            return *k;
    throw std::out_of_range("no key " + std::string(label));
}
const std::vector<const Key*>& DataFile::keys() const { return d_->keys; }
void DataFile::open(int) { setError(Error::FileNotFound); }
void DataFile::create() { setError(Error::AccessDenied); }
void DataFile::close() { clearError(); }
bool DataFile::isOpen() const { return false; }
void DataFile::build() { setError(Error::FileNotOpen); }
std::string DataFile::name() const { return d_->decl.name; }
std::string DataFile::path() const { return gDirectory + "/" + d_->decl.name + ".db"; }
std::int64_t DataFile::records() { return 0; }
std::int64_t DataFile::bytes() { return 0; }
void DataFile::set() { setError(Error::FileNotOpen); }
void DataFile::set(const Key&) { setError(Error::FileNotOpen); }
void DataFile::setFromBuffer(const Key&) { setError(Error::FileNotOpen); }
void DataFile::next() { setError(Error::FileNotOpen); }
void DataFile::previous() { setError(Error::FileNotOpen); }
std::string DataFile::position(const Key&) const { return {}; }
void DataFile::reset(const Key&, const std::string&) { setError(Error::FileNotOpen); }
void DataFile::reget(const Key&, const std::string&) { setError(Error::FileNotOpen); }
void DataFile::forgetCurrent() {}
void DataFile::add() { setError(Error::FileNotOpen); }
void DataFile::put() { setError(Error::FileNotOpen); }
void DataFile::remove() { setError(Error::FileNotOpen); }
bool DataFile::duplicate(const Key&) { return false; }
std::string DataFile::send(std::string_view) { return {}; }
void DataFile::setDirectory(const std::string& dir) { gDirectory = dir; }
std::string DataFile::directory() { return gDirectory; }

void logout(int, std::initializer_list<DataFile*>) {}
void commit() {}
void rollback() {}
bool inTransaction() { return false; }

} // namespace rt
