#include "DataFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "core/Errors.h"
#include "core/LogicalThreads.h"
#include "files/FileDriver.h"
#include "files/Record.h"
#include "core/Runtime.h"

namespace rt {

using namespace files;

namespace {
std::atomic<std::uint64_t> gNextFileId{1};
std::atomic<std::uint64_t> gNextOpen{1};

constexpr std::int64_t LowestRowid = std::numeric_limits<std::int64_t>::min();
// A quick scan reads ahead a screenful at a time at first (a browse page wants no more), then
// twice as many each time while the scan goes on, up to a batch that keeps long report scans
// cheap: 12, 12, 24, 48, 64, 64... (measured: rows read and not used cost more than a second
// seek for a short fill, fewer and fuller batches win for a long scan).
constexpr int QuickScanFirstBatch = 12;
constexpr int QuickScanLargestBatch = 64;

enum class WriteKind { Add, Put, Remove };

void startOrder(Cursor& c, Order order, int key)
{
    c.order = order;
    c.key = key;
    c.anchor = Anchor::Start;
    c.ahead.clear();
    c.justRead = false;
}
} // namespace

// The driver-neutral half of a data file: its declaration and keys, whether it is open, and
// each thread's cursor logic. The rows themselves are read and written by the driver of the
// store the file was opened in.
class DataFile::Impl {
public:
    Impl(DataFile* s, FileDecl d, std::function<char*()> b)
        : decl(std::move(d)), buffer(std::move(b)), id(gNextFileId++), self(s)
    {
        validateDeclaration();
        int n = 0;
        for (const KeyDecl& k : decl.keys) {
            keyObjects.push_back(std::unique_ptr<FileKey>(new FileKey(s, ++n, k.label)));
            keys.push_back(keyObjects.back().get());
        }
    }

    FileDecl decl;
    std::function<char*()> buffer;
    std::vector<std::unique_ptr<FileKey>> keyObjects;
    std::vector<const FileKey*> keys;
    const std::uint64_t id;
    std::shared_ptr<OpenState> state = std::make_shared<OpenState>();
    std::atomic<std::uint64_t> writes{0}; // every write of this process: stale read-ahead
    std::mutex openMutex;
    bool readOnly = false;
    std::unique_ptr<FileDriver> driver; // of the store the file was last opened or made in
    std::function<bool(DataFile&)> repairKeys;
    DataFile* self;

    const KeyDecl& keyDecl(int number) const { return decl.keys.at(number - 1); }
    // The driver for a whole-file step: a closed file follows the store chosen last.
    FileDriver& boundDriver();
    Outcome<Cursor*> cursor();

    Outcome<void> read(Direction direction);
    Outcome<void> fetch(Cursor& c, Direction direction, int count);
    void serve(Cursor& c, Row row);
    void anchorAt(Cursor& c, Values keyValues, std::int64_t rowid, bool inclusive);
    Outcome<Cursor*> writable();
    Outcome<void> write(WriteKind kind);
    Outcome<void> open(int access);
    Outcome<void> reget(const FileKey& key, const std::string& position);

private:
    void validateDeclaration() const;
};

void DataFile::Impl::validateDeclaration() const
{
    for (const FieldDecl& f : decl.fields) {
        if (f.offset + f.bytes() > decl.recordSize || (f.type == FieldType::Int16 && f.width != 2))
            throw std::logic_error("field " + f.name + " does not fit the record of " + decl.name);
    }
    for (std::size_t k = 1; k <= decl.keys.size(); ++k) {
        for (int field : decl.keys[k - 1].components)
            if (field < 1 || field > int(decl.fields.size()))
                throw std::logic_error("key " + decl.keys[k - 1].label + " names no field " + std::to_string(field));
        if (longestPosition(decl, int(k)) > files::MaxPositionLength)
            throw std::logic_error("positions of key " + decl.keys[k - 1].label + " exceed 255 characters");
    }
}

FileDriver& DataFile::Impl::boundDriver()
{
    Store& store = runtime().part<StoreState>().current();
    if (!driver || (state->generation.load() == 0 && &driver->store() != &store))
        driver = store.driverFor(decl, FileIdentity{id, state, &writes});
    return *driver;
}

Outcome<Cursor*> DataFile::Impl::cursor()
{
    if (!driver)
        return Error(Error::FileNotOpen);
    return driver->cursor();
}

// ---- reading

void DataFile::Impl::anchorAt(Cursor& c, Values keyValues, std::int64_t rowid, bool inclusive)
{
    c.anchor = Anchor::At;
    c.values = c.order == Order::Key ? std::move(keyValues) : Values{};
    c.rowid = rowid;
    c.inclusive = inclusive;
}

// The next read continues from the row's key as stored, not as the buffer holds it: a name
// longer than its field, cut in the buffer, would otherwise be read again and again.
void DataFile::Impl::serve(Cursor& c, Row row)
{
    std::memcpy(buffer(), row.record.data(), decl.recordSize);
    if (c.order == Order::Key)
        anchorAt(c, keyValues(decl, keyDecl(c.key), row.record.data(), row.stored), row.rowid, false);
    else
        anchorAt(c, {}, row.rowid, false);
    c.hasCurrent = true;
    c.currentRowid = row.rowid;
    c.currentRecord = std::move(row.record);
    c.currentStored = std::move(row.stored);
    c.justRead = true;
}

// How many rows the next fetch reads: one outside a quick scan.
static int nextBatch(Cursor& c)
{
    if (!c.quickScan)
        return 1;
    const int fetches = c.quickScanFetches++;
    return fetches < 2 ? QuickScanFirstBatch : std::min(QuickScanFirstBatch << std::min(fetches - 1, 4), QuickScanLargestBatch);
}

Outcome<void> DataFile::Impl::read(Direction direction)
{
    const Outcome<Cursor*> reached = cursor();
    if (!reached)
        return reached.error();
    Cursor* c = *reached;
    c->justRead = false;
    const bool usable = !c->ahead.empty() && c->aheadDirection == direction && c->aheadStamp == writes.load();
    if (!usable) {
        c->ahead.clear();
        const bool pastTheEnd = (direction == Direction::Forward && c->anchor == Anchor::AfterLast) ||
                                (direction == Direction::Backward && c->anchor == Anchor::BeforeFirst);
        if (!pastTheEnd) {
            c->aheadStamp = writes.load();
            c->aheadDirection = direction;
            if (Outcome<void> fetched = fetch(*c, direction, nextBatch(*c)); !fetched) {
                c->ahead.clear();
                return fetched;
            }
        }
        if (c->ahead.empty()) {
            c->anchor = direction == Direction::Forward ? Anchor::AfterLast : Anchor::BeforeFirst;
            return Error(Error::EndOfFile);
        }
    }
    Row row = std::move(c->ahead.front());
    c->ahead.pop_front();
    serve(*c, std::move(row));
    return {};
}

// A read that meets damaged keys is the program's to repair (the key warning and its rebuild);
// a repaired file is read again. Inside a transaction the keys cannot be rebuilt (the
// transaction holds the file), so the read fails and the transaction's owner rolls back.
Outcome<void> DataFile::Impl::fetch(Cursor& c, Direction direction, int count)
{
    Outcome<void> fetched = driver->fetch(c, direction, count);
    if (fetched || fetched.error().code != Error::KeysInvalid || !repairKeys ||
        driver->store().transaction() != TransactionState::None)
        return fetched;
    c.ahead.clear();
    if (!repairKeys(*self))
        return fetched;
    return driver->fetch(c, direction, count);
}

// ---- writing

Outcome<Cursor*> DataFile::Impl::writable()
{
    Outcome<Cursor*> c = cursor();
    if (!c)
        return c;
    if (readOnly)
        return Error(Error::AccessDenied);
    if (Outcome<void> allowed = driver->store().mayWrite(); !allowed)
        return std::move(allowed).error();
    (*c)->ahead.clear();
    (*c)->justRead = false;
    return c;
}

// Every write ends the same way whatever the store: a failure gives the driver's error and
// leaves the cursor as it was; a record gone meanwhile (deleted by another station) is error
// 35; otherwise the current record is the one written (none after a delete).
Outcome<void> DataFile::Impl::write(WriteKind kind)
{
    const Outcome<Cursor*> reached = writable();
    if (!reached)
        return reached.error();
    Cursor* c = *reached;
    if (kind != WriteKind::Add && !c->hasCurrent)
        return Error(Error::RecordNotAvailable);
    const char* record = buffer();
    const Values stored = kind == WriteKind::Put ? writtenValues(decl, record, c->currentRecord, c->currentStored) : Values{};
    ++writes;
    Outcome<Written> outcome = Written{};
    switch (kind) {
    case WriteKind::Add: outcome = driver->insert(*c, record); break;
    case WriteKind::Put: outcome = driver->update(*c, c->currentRowid, record); break;
    case WriteKind::Remove: outcome = driver->erase(*c, c->currentRowid); break;
    }
    if (!outcome)
        return outcome.error();
    if (kind == WriteKind::Add) {
        outcome->changed = true;
        c->currentRowid = outcome->id;
    }
    if (kind == WriteKind::Remove)
        c->hasCurrent = false;
    if (!outcome->changed)
        return Error(Error::RecordNotFound);
    if (kind != WriteKind::Remove) {
        c->hasCurrent = true;
        c->currentRecord.assign(record, decl.recordSize);
        c->currentStored = stored.empty() ? Values{} : differingValues(decl, record, stored);
    }
    return {};
}

Outcome<void> DataFile::Impl::open(int access)
{
    std::lock_guard lock(openMutex);
    if (state->generation.load() != 0)
        return Error(Error::FileAlreadyOpen);
    const bool asReadOnly = (access & 0x0F) == 0;
    if (Outcome<void> opened = boundDriver().open(asReadOnly); !opened)
        return opened;
    readOnly = asReadOnly;
    state->generation = gNextOpen++;
    return {};
}

Outcome<void> DataFile::Impl::reget(const FileKey& key, const std::string& position)
{
    const Outcome<Cursor*> reached = cursor();
    if (!reached)
        return reached.error();
    Cursor* c = *reached;
    // A failed re-read leaves no record current, so a change or delete that follows can never
    // hit the record read before it.
    c->hasCurrent = false;
    c->justRead = false;
    Values values;
    std::int64_t rowid = 0;
    if (!decodePosition(position, decl, key.number(), values, rowid))
        return Error(Error::RecordNotFound);
    Outcome<std::optional<Row>> row = driver->fetchRow(*c, rowid);
    if (!row)
        return row.error();
    if (!*row)
        return Error(Error::RecordNotFound);
    startOrder(*c, Order::Key, key.number());
    serve(*c, std::move(**row));
    return {};
}

// ---- DataFile

DataFile::DataFile(FileDecl decl, std::function<char*()> buffer)
    : d_(std::make_unique<Impl>(this, std::move(decl), std::move(buffer)))
{
}

DataFile::~DataFile() { d_->state->generation = 0; }

const FileDecl& DataFile::declaration() const { return d_->decl; }

const FileKey& DataFile::key(std::string_view label) const
{
    for (const FileKey* k : d_->keys)
        if (k->label() == label)
            return *k;
    throw std::out_of_range("no key " + std::string(label) + " in " + d_->decl.name);
}

const std::vector<const FileKey*>& DataFile::keys() const { return d_->keys; }

// Each operation below sets the calling thread's current error once, on its way out.

void DataFile::open(int access) { tell(d_->open(access)); }

void DataFile::create()
{
    std::lock_guard lock(d_->openMutex);
    if (isOpen()) {
        setError(Error::FileAlreadyOpen);
        return;
    }
    tell(d_->boundDriver().create());
}

void DataFile::close()
{
    std::lock_guard lock(d_->openMutex);
    d_->state->generation = 0;
    clearError();
}

bool DataFile::isOpen() const { return d_->state->generation.load() != 0; }

void DataFile::build()
{
    std::lock_guard lock(d_->openMutex);
    tell(d_->boundDriver().build());
}

std::string DataFile::name() const { return d_->decl.name; }

std::string DataFile::path() const
{
    std::lock_guard lock(d_->openMutex);
    return d_->boundDriver().path();
}

std::int64_t DataFile::records()
{
    const Outcome<Cursor*> c = d_->cursor();
    if (!c)
        return tell(Outcome<std::int64_t>(c.error()), 0);
    return tell(d_->driver->records(**c), 0);
}

std::int64_t DataFile::bytes()
{
    const Outcome<Cursor*> c = d_->cursor();
    if (!c)
        return tell(Outcome<std::int64_t>(c.error()), 0);
    if ((*c)->justRead)
        return tell(Outcome<std::int64_t>(std::int64_t(d_->decl.declaredRecordSize())), 0);
    return tell(d_->driver->storedBytes(), 0);
}

void DataFile::set()
{
    const Outcome<Cursor*> c = d_->cursor();
    if (c)
        startOrder(**c, Order::File, 0);
    tell(done(c));
}

void DataFile::set(const FileKey& key)
{
    const Outcome<Cursor*> c = d_->cursor();
    if (c)
        startOrder(**c, Order::Key, key.number());
    tell(done(c));
}

void DataFile::setFromBuffer(const FileKey& key)
{
    const Outcome<Cursor*> c = d_->cursor();
    if (c) {
        startOrder(**c, Order::Key, key.number());
        // A blank text is the lowest the buffer holds, and no value reads as blank: the
        // entries from a blank text start with those that hold none.
        Values values = keyValues(d_->decl, d_->keyDecl(key.number()), d_->buffer());
        for (Value& v : values)
            if (v.isText() && v.text.empty())
                v = Value::none();
        d_->anchorAt(**c, std::move(values), LowestRowid, true);
    }
    tell(done(c));
}

void DataFile::next() { tell(d_->read(Direction::Forward)); }

void DataFile::previous() { tell(d_->read(Direction::Backward)); }

std::string DataFile::position(const FileKey& key) const
{
    const Outcome<Cursor*> reached = d_->cursor();
    if (!reached)
        return tell(Outcome<std::string>(reached.error()), "");
    const Cursor* c = *reached;
    if (!c->hasCurrent)
        return {}; // the current error as it was: there is nothing to name
    clearError();
    const KeyDecl& k = d_->keyDecl(key.number());
    const Values held = keyValues(d_->decl, k, c->currentRecord.data());
    const bool differs = !c->currentStored.empty() && !(keyValues(d_->decl, k, c->currentRecord.data(), c->currentStored) == held);
    return encodePosition(key.number(), held, c->currentRowid, differs);
}

void DataFile::reset(const FileKey& key, const std::string& position)
{
    const Outcome<Cursor*> reached = d_->cursor();
    if (!reached) {
        tell(done(reached));
        return;
    }
    Cursor* c = *reached;
    Values values;
    std::int64_t rowid = 0;
    bool storedDiffers = false;
    if (!decodePosition(position, d_->decl, key.number(), values, rowid, &storedDiffers)) {
        setError(Error::RecordNotFound);
        return;
    }
    // The record's stored key is not in the position: it is looked up, and used while the
    // record still lies where the position says.
    if (storedDiffers) {
        Outcome<std::optional<Row>> row = d_->driver->fetchRow(*c, rowid);
        if (!row) {
            tell(done(row));
            return;
        }
        const KeyDecl& k = d_->keyDecl(key.number());
        if (*row && keyValues(d_->decl, k, (*row)->record.data()) == values)
            values = keyValues(d_->decl, k, (*row)->record.data(), (*row)->stored);
    }
    startOrder(*c, Order::Key, key.number());
    d_->anchorAt(*c, std::move(values), rowid, true);
    clearError();
}

void DataFile::reget(const FileKey& key, const std::string& position) { tell(d_->reget(key, position)); }

void DataFile::forgetCurrent()
{
    const Outcome<Cursor*> c = d_->cursor();
    if (c) {
        (*c)->hasCurrent = false;
        (*c)->justRead = false;
    }
    tell(done(c));
}

void DataFile::add() { tell(d_->write(WriteKind::Add)); }

void DataFile::put() { tell(d_->write(WriteKind::Put)); }

void DataFile::remove() { tell(d_->write(WriteKind::Remove)); }

bool DataFile::duplicate(const FileKey& key)
{
    const Outcome<Cursor*> reached = d_->cursor();
    if (!reached)
        return tell(Outcome<bool>(reached.error()), false);
    Cursor* c = *reached;
    const Values values = keyValues(d_->decl, d_->keyDecl(key.number()), d_->buffer());
    return tell(d_->driver->duplicate(*c, key.number(), values, c->hasCurrent ? c->currentRowid : LowestRowid), false);
}

std::string DataFile::send(std::string_view command)
{
    const Outcome<Cursor*> reached = d_->cursor();
    if (!reached)
        return tell(Outcome<std::string>(reached.error()), "");
    Cursor* c = *reached;
    clearError();
    auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    const bool on = equalsIgnoringCase(command, "QUICKSCAN=on");
    if (!on && !equalsIgnoringCase(command, "QUICKSCAN=off"))
        return {};
    const std::string before = c->quickScan ? "on" : "off";
    c->quickScan = on;
    c->quickScanFetches = 0;
    if (!on)
        c->ahead.clear(); // what was read ahead may be stale by the next read
    return before;
}

void DataFile::onDamagedKeys(std::function<bool(DataFile&)> repair) { d_->repairKeys = std::move(repair); }

void DataFile::setDirectory(const std::string& dir) { runtime().part<StoreState>().setDirectory(dir); }

std::string DataFile::directory() { return runtime().part<StoreState>().directory(); }

FileDriver* DataFileAccess::driver(DataFile& file) { return file.d_->driver.get(); }

const char* DataFileAccess::buffer(DataFile& file) { return file.d_->buffer(); }

Outcome<void> DataFileAccess::add(DataFile& file) { return file.d_->write(WriteKind::Add); }

// ---- reads together

struct ReadTogether::Held {
    Store& store;
    HeldWhileRunning whileRunning;
    explicit Held(Store& s) : store(s), whileRunning([&s] { s.endReads(); }) {}
};

ReadTogether::ReadTogether() : held_(std::make_unique<Held>(runtime().part<StoreState>().current()))
{
    held_->store.beginReads();
}

ReadTogether::~ReadTogether() { held_->whileRunning.letGo(); }

// ---- transactions

namespace {
// The current record of each file of the calling thread's transaction as it was when the
// transaction began. A rollback puts the files back as they were then, and with them the
// current records: a write that failed and was rolled back can be tried again on the record
// it was on (a failed delete had already let go of it, a failed re-read too).
struct CurrentAtBegin {
    DataFile::Impl* file;
    bool hasCurrent;
    std::int64_t rowid;
    std::string record;
    Values stored;
};
thread_local std::vector<CurrentAtBegin> tlCurrentAtBegin;

void restoreCurrentRecords()
{
    for (CurrentAtBegin& saved : tlCurrentAtBegin) {
        if (const Outcome<Cursor*> reached = saved.file->cursor()) {
            Cursor* c = *reached;
            c->hasCurrent = saved.hasCurrent;
            c->currentRowid = saved.rowid;
            c->currentRecord = std::move(saved.record);
            c->currentStored = std::move(saved.stored);
            c->justRead = false;
        }
    }
    tlCurrentAtBegin.clear();
}
} // namespace

Outcome<void> DataFileAccess::logout(int waitSeconds, const std::vector<DataFile*>& files)
{
    Store& store = !files.empty() && files.front()->d_->driver ? files.front()->d_->driver->store() : runtime().part<StoreState>().current();
    if (store.transaction() != TransactionState::None)
        return Error(Error::TransactionActive);
    std::vector<FileDriver*> drivers;
    tlCurrentAtBegin.clear();
    for (DataFile* file : files) {
        const Outcome<Cursor*> c = file->d_->cursor();
        if (!c) {
            store.refuseBegin(c.error()); // every write fails until the transaction ends
            return c.error();
        }
        drivers.push_back(file->d_->driver.get());
        tlCurrentAtBegin.push_back(
            {file->d_.get(), (*c)->hasCurrent, (*c)->currentRowid, (*c)->currentRecord, (*c)->currentStored});
    }
    return store.begin(waitSeconds, drivers);
}

Outcome<void> DataFileAccess::commit()
{
    Outcome<void> committed = runtime().part<StoreState>().current().commit();
    // A commit that fails has rolled back.
    if (!committed)
        restoreCurrentRecords();
    tlCurrentAtBegin.clear();
    return committed;
}

Outcome<void> DataFileAccess::rollback()
{
    restoreCurrentRecords();
    return runtime().part<StoreState>().current().rollback();
}

void logout(int waitSeconds, std::initializer_list<DataFile*> files)
{
    tell(DataFileAccess::logout(waitSeconds, std::vector<DataFile*>(files)));
}

void commit() { tell(DataFileAccess::commit()); }

void rollback() { tell(DataFileAccess::rollback()); }

bool inTransaction() { return runtime().part<StoreState>().current().transaction() == TransactionState::Active; }

bool transactionConflict()
{
    if (errorCode() == 0)
        return false;
    Error current(errorCode());
    if (current.code == Error::FileSystemError)
        current = Error::driver(fileError(), fileErrorCode());
    return runtime().part<StoreState>().current().conflicted(current);
}

} // namespace rt
