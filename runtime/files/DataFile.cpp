#include "DataFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "core/Errors.h"
#include "files/Record.h"
#include "files/Schema.h"
#include "files/ThreadConnection.h"

namespace rt {

using namespace files;

namespace {
std::mutex gDirectoryMutex;
std::string gDirectory = ".";
std::atomic<std::uint64_t> gNextFileId{1};
std::atomic<std::uint64_t> gNextOpen{1};

constexpr std::int64_t LowestRowid = std::numeric_limits<std::int64_t>::min();
// Records read ahead at a time during a quick scan: about two pages of a browse.
// A quick scan reads ahead a screenful at a time at first (a browse page wants no more), then
// twice as many each time while the scan goes on, up to a batch that keeps long report scans
// cheap: 12, 12, 24, 48, 64, 64... (measured: rows read and not used cost more than a second
// seek for a short fill, fewer and fuller batches win for a long scan).
constexpr int QuickScanFirstBatch = 12;
constexpr int QuickScanLargestBatch = 64;
// Files up to this size are read in full when opened to find damaged keys; larger ones have
// each key read at both ends, and damage elsewhere is found when a read reaches it.
constexpr std::int64_t DeepCheckBytes = 32LL << 20;

// Statement ids of a cursor: a kind, then the key (0 = file order) and the direction.
enum Kind { SeekStart = 1, SeekFrom, ByRowid, Insert, Update, Delete, Count, Duplicate };
int statementId(Kind kind, int key = 0, Direction direction = Direction::Forward, bool inclusive = false)
{
    return kind * 1000 + key * 10 + (direction == Direction::Backward ? 2 : 0) + (inclusive ? 1 : 0);
}

bool fileExists(const std::string& path, int& error)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return true;
    error = errno;
    return false;
}
} // namespace

class DataFile::Impl {
public:
    Impl(DataFile* self, FileDecl d, std::function<char*()> b)
        : decl(std::move(d)), schema(decl), buffer(std::move(b)), id(gNextFileId++)
    {
        validateDeclaration();
        int n = 0;
        for (const KeyDecl& k : decl.keys) {
            keyObjects.push_back(std::unique_ptr<FileKey>(new FileKey(self, ++n, k.label)));
            keys.push_back(keyObjects.back().get());
        }
    }

    FileDecl decl;
    Schema schema;
    std::function<char*()> buffer;
    std::vector<std::unique_ptr<FileKey>> keyObjects;
    std::vector<const FileKey*> keys;
    const std::uint64_t id;
    std::shared_ptr<OpenState> state = std::make_shared<OpenState>();
    std::atomic<std::uint64_t> writes{0}; // every write of this process: stale read-ahead
    std::mutex openMutex;
    std::string openedPath;
    bool readOnly = false;

    FileHandle handle() const { return FileHandle{id, state, openedPath}; }
    Cursor* cursor() { return ThreadConnection::get().cursorFor(handle()); }
    const KeyDecl& keyDecl(int number) const { return decl.keys.at(number - 1); }
    std::string currentPath() const { return DataFile::directory() + "/" + decl.name + ".db"; }

    // ---- SQL
    std::string from(const Cursor& c) const { return quoted(c.schema) + "." + RecordsTable; }
    std::string selectList() const { return "rowid, " + schema.columnList(); }
    std::string orderBy(int key, Direction direction) const;
    std::string seekStartSql(const Cursor& c, int key, Direction direction) const;
    std::string seekFromSql(const Cursor& c, int key, Direction direction, bool inclusive) const;

    // ---- reading
    void read(Direction direction);
    bool fetch(Cursor& c, Direction direction, int count);
    void serve(Cursor& c, Row row);
    void anchorAt(Cursor& c, const char* record, std::int64_t rowid, bool inclusive);
    bool writable(Cursor*& c);
    template <typename MakeSql>
    Statement* prepared(Cursor& c, int id, MakeSql&& makeSql)
    {
        return ThreadConnection::get().statement(c, id, std::forward<MakeSql>(makeSql));
    }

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
        if (longestPosition(decl, int(k)) > 255)
            throw std::logic_error("positions of key " + decl.keys[k - 1].label + " exceed 255 characters");
    }
}

// ---- SQL of the reads. Every read is a seek in the key's index from the last place, never a
// count or an offset; entries with equal values lie in rowid order.

std::string DataFile::Impl::orderBy(int key, Direction direction) const
{
    const char* dir = direction == Direction::Forward ? "" : " DESC";
    std::string sql = " ORDER BY ";
    if (key > 0)
        for (int field : keyDecl(key).components)
            sql += std::to_string(field + 1) + dir + ", "; // result column of the field
    return sql + "1" + dir;
}

std::string DataFile::Impl::seekStartSql(const Cursor& c, int key, Direction direction) const
{
    std::string sql = "SELECT " + selectList() + " FROM " + from(c);
    if (key > 0)
        sql += " INDEXED BY " + schema.indexName(key);
    return sql + orderBy(key, direction) + " LIMIT ?1";
}

// Entries after (or before) the anchor (v1..vm, rowid) in the order (c1..cm, rowid): those equal
// in every component with a later rowid, then those equal in the first m-1 with a later cm, and
// so on, each an index seek, merged in key order.
std::string DataFile::Impl::seekFromSql(const Cursor& c, int key, Direction direction, bool inclusive) const
{
    const std::string beyond = direction == Direction::Forward ? " > " : " < ";
    const std::string reaching = direction == Direction::Forward ? " >= " : " <= ";
    const std::string select = "SELECT " + selectList() + " FROM " + from(c);
    const std::vector<int> components = key > 0 ? keyDecl(key).components : std::vector<int>{};
    const int m = int(components.size());
    const std::string rowidParam = "?" + std::to_string(m + 1);
    std::string sql;
    for (int j = m; j >= 0; --j) {
        std::string leg = select + (key > 0 ? " INDEXED BY " + schema.indexName(key) : "") + " WHERE ";
        for (int i = 0; i < j; ++i)
            leg += schema.column(components[i]) + " = ?" + std::to_string(i + 1) + " AND ";
        if (j == m)
            leg += "rowid" + (inclusive ? reaching : beyond) + rowidParam;
        else
            leg += schema.column(components[j]) + beyond + "?" + std::to_string(j + 1);
        sql += (sql.empty() ? "" : " UNION ALL ") + leg;
    }
    return sql + orderBy(key, direction) + " LIMIT ?" + std::to_string(m + 2);
}

// ---- reading

void DataFile::Impl::anchorAt(Cursor& c, const char* record, std::int64_t rowid, bool inclusive)
{
    c.anchor = Anchor::At;
    c.values = c.order == Order::Key ? keyValues(decl, keyDecl(c.key), record) : Values{};
    c.rowid = rowid;
    c.inclusive = inclusive;
}

void DataFile::Impl::serve(Cursor& c, Row row)
{
    std::memcpy(buffer(), row.record.data(), decl.recordSize);
    anchorAt(c, row.record.data(), row.rowid, false);
    c.hasCurrent = true;
    c.currentRowid = row.rowid;
    c.currentRecord = std::move(row.record);
    c.justRead = true;
    clearError();
}

bool DataFile::Impl::fetch(Cursor& c, Direction direction, int count)
{
    const int key = c.order == Order::Key ? c.key : 0;
    Statement* s = nullptr;
    int limitParam = 1;
    if (c.anchor == Anchor::At) {
        s = prepared(c, statementId(SeekFrom, key, direction, c.inclusive),
                     [&] { return seekFromSql(c, key, direction, c.inclusive); });
        if (!s)
            return false;
        int p = 1;
        for (const Value& v : c.values)
            bindValue(*s, p++, v);
        s->bind(p++, c.rowid);
        limitParam = p;
    } else {
        s = prepared(c, statementId(SeekStart, key, direction), [&] { return seekStartSql(c, key, direction); });
        if (!s)
            return false;
    }
    s->bind(limitParam, std::int64_t(count));
    ResetGuard guard(*s);
    c.aheadStamp = writes.load();
    c.aheadDirection = direction;
    int rc;
    while ((rc = s->step()) == SQLITE_ROW) {
        Row row;
        row.rowid = s->columnInt(0);
        row.record.resize(decl.recordSize);
        readRecord(*s, decl, 1, row.record.data());
        c.ahead.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        reportSqliteError(ThreadConnection::get().handle());
        c.ahead.clear();
        return false;
    }
    return true;
}

// How many rows the next fetch reads: one outside a quick scan.
static int nextBatch(Cursor& c)
{
    if (!c.quickScan)
        return 1;
    const int fetches = c.quickScanFetches++;
    return fetches < 2 ? QuickScanFirstBatch : std::min(QuickScanFirstBatch << std::min(fetches - 1, 4), QuickScanLargestBatch);
}

void DataFile::Impl::read(Direction direction)
{
    Cursor* c = cursor();
    if (!c)
        return;
    c->justRead = false;
    const bool usable = !c->ahead.empty() && c->aheadDirection == direction && c->aheadStamp == writes.load();
    if (!usable) {
        c->ahead.clear();
        const bool pastTheEnd = (direction == Direction::Forward && c->anchor == Anchor::AfterLast) ||
                                (direction == Direction::Backward && c->anchor == Anchor::BeforeFirst);
        if (!pastTheEnd && !fetch(*c, direction, nextBatch(*c)))
            return;
        if (c->ahead.empty()) {
            c->anchor = direction == Direction::Forward ? Anchor::AfterLast : Anchor::BeforeFirst;
            setError(Error::EndOfFile);
            return;
        }
    }
    Row row = std::move(c->ahead.front());
    c->ahead.pop_front();
    serve(*c, std::move(row));
}

bool DataFile::Impl::writable(Cursor*& c)
{
    c = cursor();
    if (!c)
        return false;
    if (readOnly) {
        setError(Error::AccessDenied);
        return false;
    }
    if (ThreadConnection::get().refuseWrite())
        return false;
    c->ahead.clear();
    c->justRead = false;
    return true;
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

void DataFile::open(int access)
{
    std::lock_guard lock(d_->openMutex);
    if (isOpen()) {
        setError(Error::FileAlreadyOpen);
        return;
    }
    const std::string path = d_->currentPath();
    int error = 0;
    if (!fileExists(path, error)) {
        error == ENOENT ? setError(Error::FileNotFound) : reportSqliteError(SQLITE_CANTOPEN, std::strerror(error));
        return;
    }
    const bool readOnly = (access & 0x0F) == 0;
    Connection db;
    if (!db.open(path, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite))
        return;
    db.setBusyTimeout(ThreadConnection::DefaultBusyMilliseconds);
    struct stat st;
    const bool deep = ::stat(path.c_str(), &st) == 0 && st.st_size <= DeepCheckBytes;
    if (d_->schema.check(db, deep) != 0)
        return;
    d_->openedPath = path;
    d_->readOnly = readOnly;
    d_->state->generation = gNextOpen++;
    clearError();
}

void DataFile::create()
{
    std::lock_guard lock(d_->openMutex);
    if (isOpen()) {
        setError(Error::FileAlreadyOpen);
        return;
    }
    Connection db;
    if (!db.open(d_->currentPath(), OpenMode::ReadWriteCreate))
        return;
    db.setBusyTimeout(ThreadConnection::DefaultBusyMilliseconds);
    d_->schema.recreate(db);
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
    const std::string path = d_->currentPath();
    int error = 0;
    if (!fileExists(path, error)) {
        error == ENOENT ? setError(Error::FileNotFound) : reportSqliteError(SQLITE_CANTOPEN, std::strerror(error));
        return;
    }
    Connection db;
    if (!db.open(path, OpenMode::ReadWrite))
        return;
    db.setBusyTimeout(ThreadConnection::DefaultBusyMilliseconds);
    d_->schema.rebuildIndexes(db);
}

std::string DataFile::name() const { return d_->decl.name; }

std::string DataFile::path() const { return isOpen() ? d_->openedPath : d_->currentPath(); }

std::int64_t DataFile::records()
{
    Cursor* c = d_->cursor();
    if (!c)
        return 0;
    Statement* s = d_->prepared(*c, statementId(Count), [&] { return "SELECT count(*) FROM " + d_->from(*c); });
    if (!s)
        return 0;
    ResetGuard guard(*s);
    if (s->step() != SQLITE_ROW) {
        reportSqliteError(ThreadConnection::get().handle());
        return 0;
    }
    clearError();
    return s->columnInt(0);
}

std::int64_t DataFile::bytes()
{
    Cursor* c = d_->cursor();
    if (!c)
        return 0;
    clearError();
    if (c->justRead)
        return std::int64_t(d_->decl.declaredRecordSize());
    struct stat st;
    if (::stat(d_->openedPath.c_str(), &st) != 0) {
        reportSqliteError(SQLITE_IOERR, std::strerror(errno));
        return 0;
    }
    return st.st_size;
}

namespace {
void startOrder(Cursor& c, Order order, int key)
{
    c.order = order;
    c.key = key;
    c.anchor = Anchor::Start;
    c.ahead.clear();
    c.justRead = false;
}
} // namespace

void DataFile::set()
{
    if (Cursor* c = d_->cursor()) {
        startOrder(*c, Order::File, 0);
        clearError();
    }
}

void DataFile::set(const FileKey& key)
{
    if (Cursor* c = d_->cursor()) {
        startOrder(*c, Order::Key, key.number());
        clearError();
    }
}

void DataFile::setFromBuffer(const FileKey& key)
{
    if (Cursor* c = d_->cursor()) {
        startOrder(*c, Order::Key, key.number());
        d_->anchorAt(*c, d_->buffer(), LowestRowid, true);
        clearError();
    }
}

void DataFile::next() { d_->read(Direction::Forward); }

void DataFile::previous() { d_->read(Direction::Backward); }

std::string DataFile::position(const FileKey& key) const
{
    Cursor* c = d_->cursor();
    if (!c || !c->hasCurrent)
        return {};
    clearError();
    return encodePosition(key.number(), keyValues(d_->decl, d_->keyDecl(key.number()), c->currentRecord.data()),
                          c->currentRowid);
}

void DataFile::reset(const FileKey& key, const std::string& position)
{
    Cursor* c = d_->cursor();
    if (!c)
        return;
    Values values;
    std::int64_t rowid = 0;
    if (!decodePosition(position, d_->decl, key.number(), values, rowid)) {
        setError(Error::RecordNotFound);
        return;
    }
    startOrder(*c, Order::Key, key.number());
    c->anchor = Anchor::At;
    c->values = std::move(values);
    c->rowid = rowid;
    c->inclusive = true;
    clearError();
}

void DataFile::reget(const FileKey& key, const std::string& position)
{
    Cursor* c = d_->cursor();
    if (!c)
        return;
    // A failed re-read leaves no record current, so a change or delete that follows can never
    // hit the record read before it.
    auto noRecord = [c] {
        c->hasCurrent = false;
        c->justRead = false;
    };
    Values values;
    std::int64_t rowid = 0;
    if (!decodePosition(position, d_->decl, key.number(), values, rowid)) {
        noRecord();
        setError(Error::RecordNotFound);
        return;
    }
    Statement* s = d_->prepared(*c, statementId(ByRowid), [&] {
        return "SELECT " + d_->selectList() + " FROM " + d_->from(*c) + " WHERE rowid = ?1";
    });
    if (!s) {
        noRecord();
        return;
    }
    ResetGuard guard(*s);
    s->bind(1, rowid);
    const int rc = s->step();
    if (rc != SQLITE_ROW) {
        noRecord();
        rc == SQLITE_DONE ? setError(Error::RecordNotFound) : reportSqliteError(ThreadConnection::get().handle());
        return;
    }
    Row row;
    row.rowid = rowid;
    row.record.resize(d_->decl.recordSize);
    readRecord(*s, d_->decl, 1, row.record.data());
    startOrder(*c, Order::Key, key.number());
    d_->serve(*c, std::move(row));
}

void DataFile::forgetCurrent()
{
    if (Cursor* c = d_->cursor()) {
        c->hasCurrent = false;
        c->justRead = false;
        clearError();
    }
}

void DataFile::add()
{
    Cursor* c = nullptr;
    if (!d_->writable(c))
        return;
    Statement* s = d_->prepared(*c, statementId(Insert), [&] {
        std::string params;
        for (std::size_t i = 1; i <= d_->decl.fields.size(); ++i)
            params += (i > 1 ? ", ?" : "?") + std::to_string(i);
        return "INSERT INTO " + d_->from(*c) + "(" + d_->schema.columnList() + ") VALUES (" + params + ")";
    });
    if (!s)
        return;
    ResetGuard guard(*s);
    const char* record = d_->buffer();
    bindRecord(*s, d_->decl, record, 1);
    ++d_->writes;
    if (s->step() != SQLITE_DONE) {
        reportSqliteError(ThreadConnection::get().handle());
        return;
    }
    c->hasCurrent = true;
    c->currentRowid = sqlite3_last_insert_rowid(ThreadConnection::get().handle());
    c->currentRecord.assign(record, d_->decl.recordSize);
    clearError();
}

void DataFile::put()
{
    Cursor* c = nullptr;
    if (!d_->writable(c))
        return;
    if (!c->hasCurrent) {
        setError(Error::RecordNotAvailable);
        return;
    }
    Statement* s = d_->prepared(*c, statementId(Update), [&] {
        std::string assignments;
        for (std::size_t i = 1; i <= d_->decl.fields.size(); ++i)
            assignments += (i > 1 ? ", " : "") + d_->schema.column(int(i)) + " = ?" + std::to_string(i);
        return "UPDATE " + d_->from(*c) + " SET " + assignments + " WHERE rowid = ?" +
               std::to_string(d_->decl.fields.size() + 1);
    });
    if (!s)
        return;
    ResetGuard guard(*s);
    const char* record = d_->buffer();
    bindRecord(*s, d_->decl, record, 1);
    s->bind(int(d_->decl.fields.size()) + 1, c->currentRowid);
    ++d_->writes;
    if (s->step() != SQLITE_DONE) {
        reportSqliteError(ThreadConnection::get().handle());
        return;
    }
    if (sqlite3_changes(ThreadConnection::get().handle()) == 0) {
        setError(Error::RecordNotFound); // deleted meanwhile by another station
        return;
    }
    c->currentRecord.assign(record, d_->decl.recordSize);
    clearError();
}

void DataFile::remove()
{
    Cursor* c = nullptr;
    if (!d_->writable(c))
        return;
    if (!c->hasCurrent) {
        setError(Error::RecordNotAvailable);
        return;
    }
    Statement* s = d_->prepared(*c, statementId(Delete), [&] { return "DELETE FROM " + d_->from(*c) + " WHERE rowid = ?1"; });
    if (!s)
        return;
    ResetGuard guard(*s);
    s->bind(1, c->currentRowid);
    ++d_->writes;
    if (s->step() != SQLITE_DONE) {
        reportSqliteError(ThreadConnection::get().handle());
        return;
    }
    const bool deleted = sqlite3_changes(ThreadConnection::get().handle()) > 0;
    c->hasCurrent = false;
    deleted ? clearError() : setError(Error::RecordNotFound);
}

bool DataFile::duplicate(const FileKey& key)
{
    Cursor* c = d_->cursor();
    if (!c)
        return false;
    const std::vector<int>& components = d_->keyDecl(key.number()).components;
    Statement* s = d_->prepared(*c, statementId(Duplicate, key.number()), [&] {
        std::string sql = "SELECT 1 FROM " + d_->from(*c) + " INDEXED BY " + d_->schema.indexName(key.number()) + " WHERE ";
        for (std::size_t i = 0; i < components.size(); ++i)
            sql += d_->schema.column(components[i]) + " = ?" + std::to_string(i + 1) + " AND ";
        return sql + "rowid <> ?" + std::to_string(components.size() + 1) + " LIMIT 1";
    });
    if (!s)
        return false;
    ResetGuard guard(*s);
    int p = 1;
    for (const Value& v : keyValues(d_->decl, d_->keyDecl(key.number()), d_->buffer()))
        bindValue(*s, p++, v);
    s->bind(p, c->hasCurrent ? c->currentRowid : LowestRowid);
    const int rc = s->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        reportSqliteError(ThreadConnection::get().handle());
        return false;
    }
    clearError();
    return rc == SQLITE_ROW;
}

std::string DataFile::send(std::string_view command)
{
    Cursor* c = d_->cursor();
    if (!c)
        return {};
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

void DataFile::setDirectory(const std::string& dir)
{
    std::lock_guard lock(gDirectoryMutex);
    gDirectory = dir.empty() ? "." : dir;
    bumpDirectoryGeneration();
}

std::string DataFile::directory()
{
    std::lock_guard lock(gDirectoryMutex);
    return gDirectory;
}

// ---- transactions

void logout(int waitSeconds, std::initializer_list<DataFile*> files)
{
    ThreadConnection& connection = ThreadConnection::get();
    if (connection.transaction() != TransactionState::None) {
        setError(Error::TransactionActive);
        return;
    }
    std::vector<ThreadConnection::TransactionFile> list;
    for (DataFile* file : files) {
        DataFile::Impl& f = *file->d_;
        Cursor* c = f.cursor();
        if (!c) {
            connection.refuseBegin(); // every write fails until the transaction ends
            return;
        }
        list.push_back({c->schema, f.openedPath, &f.writes});
    }
    connection.begin(waitSeconds, std::move(list));
}

void commit() { ThreadConnection::get().commit(); }

void rollback() { ThreadConnection::get().rollback(); }

bool inTransaction() { return ThreadConnection::get().transaction() == TransactionState::Active; }

} // namespace rt
