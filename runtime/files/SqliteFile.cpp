#include "SqliteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "core/Errors.h"
#include "files/Schema.h"
#include "files/ThreadConnection.h"

namespace rt::files {

namespace {
std::atomic<std::uint64_t> gNextStorage{1};

// The calling thread's connection to the SQLite files, made on its first use and gone with
// the thread; reached only by the store and its files.
ThreadConnection& connection()
{
    thread_local ThreadConnection threadConnection;
    return threadConnection;
}

// Statement ids of a cursor: a kind, then the key (0 = file order) and the direction.
enum Kind { SeekStart = 1, SeekFrom, ByRowid, Insert, Update, Delete, Count, Duplicate, MarkWide };
// `nulls`: the anchor's components that hold no value, one bit each.
int statementId(Kind kind, int key = 0, Direction direction = Direction::Forward, bool inclusive = false,
                unsigned nulls = 0)
{
    return int(nulls) * 100000 + kind * 1000 + key * 10 + (direction == Direction::Backward ? 2 : 0) +
           (inclusive ? 1 : 0);
}

unsigned nullComponents(const Values& values)
{
    unsigned mask = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].kind == Value::Kind::Null)
            mask |= 1u << i;
    return mask;
}

// Which stored file a path names and how it was last written.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec written{};

    bool sameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    bool unchanged(const FileStamp& other) const
    {
        return sameFile(other) && size == other.size && written.tv_sec == other.written.tv_sec &&
               written.tv_nsec == other.written.tv_nsec;
    }
};

// The file's stamp when it is there; error 2 when it is not, 90 when it cannot be looked at.
Outcome<FileStamp> fileStamp(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (errno == ENOENT)
        return Error(Error::FileNotFound);
    return sqliteError(SQLITE_CANTOPEN, std::strerror(errno));
}

// SQLite opens a file it may not write read-only without a word, and a folder that takes no
// new file lets every write fail at its journal: the user would learn either only at the first
// save. Error 5 when this process cannot write the file and its folder (or, given the
// connection, when SQLite opened it read-only all the same).
Outcome<void> writableHere(const std::string& path, Connection* db = nullptr)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if ((db && sqlite3_db_readonly(db->handle(), "main") == 1) ||
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Error(Error::AccessDenied);
    return {};
}

// Any SQLite tool may switch a data file to WAL, and the mode stays in the file. In WAL a
// transaction over two files is whole in each file but not across them: a crash in a cascade
// could leave the person gone and its relations behind. The file goes back to a rollback
// journal; while another program keeps it in WAL it is refused with that reason. True when
// the file was switched.
Outcome<bool> useRollbackJournal(Connection& db, const std::string& name)
{
    auto mode = Statement::prepare(db.handle(), "PRAGMA journal_mode");
    if (!mode)
        return mode.error();
    if (mode->step() != SQLITE_ROW)
        return sqliteError(db.handle());
    if (mode->columnText(0) != "wal")
        return false;
    mode->reset();
    auto change = Statement::prepare(db.handle(), "PRAGMA journal_mode = DELETE");
    if (!change)
        return change.error();
    const int rc = change->step();
    if (rc == SQLITE_ROW && change->columnText(0) == "delete")
        return true;
    const std::string why = rc == SQLITE_ROW ? "it is in use" : sqlite3_errmsg(db.handle());
    return Error::driver(name + " is kept in WAL mode, in which a change of both files is not whole across a crash, "
                                "and could not be switched back: " + why,
                         std::to_string(rc == SQLITE_ROW ? SQLITE_BUSY : sqlite3_extended_errcode(db.handle())));
}

class SqliteFile final : public FileDriver {
public:
    SqliteFile(const FileDecl& decl, FileIdentity identity) : decl_(decl), schema_(decl), identity_(std::move(identity)) {}

    Store& store() override { return sqliteStore(); }
    Outcome<void> open(bool readOnly) override;
    Outcome<void> create() override;
    Outcome<void> build() override;
    std::string path() const override { return identity_.state->generation.load() != 0 ? openedPath_ : currentPath(); }
    Outcome<std::int64_t> storedBytes() override;

    Outcome<Cursor*> cursor() override
    {
        Outcome<SqliteCursor*> c = sqliteCursor();
        if (!c)
            return std::move(c).error();
        return *c;
    }
    Outcome<void> fetch(Cursor& c, Direction direction, int count) override;
    Outcome<std::optional<Row>> fetchRow(Cursor& c, std::int64_t rowid) override;
    Outcome<std::int64_t> records(Cursor& c) override;
    Outcome<Written> insert(Cursor& c, const char* record) override;
    Outcome<Written> update(Cursor& c, std::int64_t rowid, const char* record) override;
    Outcome<Written> erase(Cursor& c, std::int64_t rowid) override;
    Outcome<bool> duplicate(Cursor& c, int key, const Values& values, std::int64_t except) override;

    ThreadConnection::TransactionFile transactionFile(const SqliteCursor& c) const
    {
        return {c.schema, openedPath_, identity_.writes};
    }
    Outcome<SqliteCursor*> sqliteCursor()
    {
        return connection().cursorFor(FileHandle{identity_.id, identity_.state, openedPath_});
    }

private:
    const KeyDecl& keyDecl(int number) const { return decl_.keys.at(number - 1); }
    std::string currentPath() const { return DataFile::directory() + "/" + decl_.name + ".db"; }
    Outcome<void> openConnection(Connection& db, const std::string& path, OpenMode mode) const;

    std::string from(const SqliteCursor& c) const { return quoted(c.schema) + "." + RecordsTable; }
    std::string selectList() const { return "rowid, " + schema_.columnList(); }
    std::string orderBy(int key, Direction direction) const;
    std::string seekStartSql(const SqliteCursor& c, int key, Direction direction) const;
    std::string seekFromSql(const SqliteCursor& c, int key, Direction direction, bool inclusive, unsigned nulls) const;
    Outcome<Row> readRow(const Statement& s) const;
    Outcome<Written> run(Statement& s) const;
    Outcome<void> markIfWide(Cursor& c, const char* record);
    template <typename MakeSql>
    Outcome<Statement*> prepared(Cursor& c, int id, MakeSql&& makeSql)
    {
        return connection().statement(static_cast<SqliteCursor&>(c), id, std::forward<MakeSql>(makeSql));
    }

    const FileDecl& decl_;
    Schema schema_;
    FileIdentity identity_;
    std::string openedPath_;
    std::string checkedPath_; // the file last found to match the declaration, as it was then
    FileStamp checked_;
    FileStamp reached_; // the stored file the opens reach (OpenState::storage)
};

Outcome<void> SqliteFile::openConnection(Connection& db, const std::string& path, OpenMode mode) const
{
    Outcome<void> opened = db.open(path, mode);
    if (!opened)
        return opened;
    db.setBusyTimeout(ThreadConnection::DefaultBusyMilliseconds);
    return makeDurable(db, "main");
}

// The stored file is checked against the declaration (layout, keys, both ends of each key)
// once in a run, and again only when it has been written since: an open costs the same
// whatever the file's size, and the person form's every open of the relations file is a look
// at the file's stamp. Damage a probe cannot see is found by the read that meets it.
Outcome<void> SqliteFile::open(bool readOnly)
{
    const std::string path = currentPath();
    const Outcome<FileStamp> found = fileStamp(path);
    if (!found)
        return found.error();
    const FileStamp stamp = *found;
    if (!readOnly)
        if (Outcome<void> writable = writableHere(path); !writable)
            return writable;
    if (path != checkedPath_ || !stamp.unchanged(checked_)) {
        Connection db;
        if (Outcome<void> opened = openConnection(db, path, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite); !opened)
            return opened;
        if (!readOnly)
            if (Outcome<void> writable = writableHere(path, &db); !writable)
                return writable;
        if (Outcome<void> checked = schema_.check(db); !checked)
            return checked;
        if (!readOnly)
            if (Outcome<bool> switched = useRollbackJournal(db, decl_.name); !switched)
                return switched.error();
        const Outcome<FileStamp> now = fileStamp(path); // a switch of the journal wrote the file
        if (!now)
            return now.error();
        checked_ = *now;
        checkedPath_ = path;
    }
    // Connections that reach this stored file keep it across a close; another file (replaced,
    // created afresh, another folder) is reached afresh.
    if (path != openedPath_ || !stamp.sameFile(reached_) || identity_.state->storage.load() == 0) {
        identity_.state->storage = gNextStorage++;
        reached_ = stamp;
    }
    openedPath_ = path;
    return {};
}

Outcome<void> SqliteFile::create()
{
    Connection db;
    if (Outcome<void> opened = openConnection(db, currentPath(), OpenMode::ReadWriteCreate); !opened)
        return opened;
    return schema_.recreate(db);
}

Outcome<void> SqliteFile::build()
{
    const std::string path = currentPath();
    if (const Outcome<FileStamp> found = fileStamp(path); !found)
        return found.error();
    Connection db;
    if (Outcome<void> opened = openConnection(db, path, OpenMode::ReadWrite); !opened)
        return opened;
    return schema_.rebuildIndexes(db);
}

Outcome<std::int64_t> SqliteFile::storedBytes()
{
    struct stat st;
    if (::stat(openedPath_.c_str(), &st) != 0)
        return sqliteError(SQLITE_IOERR, std::strerror(errno));
    return std::int64_t(st.st_size);
}

// ---- SQL of the reads. Every read is a seek in the key's index from the last place, never a
// count or an offset; entries with equal values lie in rowid order.

std::string SqliteFile::orderBy(int key, Direction direction) const
{
    const char* dir = direction == Direction::Forward ? "" : " DESC";
    std::string sql = " ORDER BY ";
    if (key > 0)
        for (int field : keyDecl(key).components)
            sql += std::to_string(field + 1) + dir + ", "; // result column of the field
    return sql + "1" + dir;
}

std::string SqliteFile::seekStartSql(const SqliteCursor& c, int key, Direction direction) const
{
    std::string sql = "SELECT " + selectList() + " FROM " + from(c);
    if (key > 0)
        sql += " INDEXED BY " + schema_.indexName(key);
    return sql + orderBy(key, direction) + " LIMIT ?1";
}

// Entries after (or before) the anchor (v1..vm, rowid) in the order (c1..cm, rowid): those equal
// in every component with a later rowid, then those equal in the first m-1 with a later cm, and
// so on, each an index seek, merged in key order. A key holds what another program stored, no
// value too, which SQLite orders below every value: after an anchor component that holds none
// come all that hold one; before one that holds a value come also those that hold none.
std::string SqliteFile::seekFromSql(const SqliteCursor& c, int key, Direction direction, bool inclusive,
                                    unsigned nulls) const
{
    const bool forward = direction == Direction::Forward;
    const std::string beyond = forward ? " > " : " < ";
    const std::string reaching = forward ? " >= " : " <= ";
    const std::string select = "SELECT " + selectList() + " FROM " + from(c) +
                               (key > 0 ? " INDEXED BY " + schema_.indexName(key) : "") + " WHERE ";
    const std::vector<int> components = key > 0 ? keyDecl(key).components : std::vector<int>{};
    const int m = int(components.size());
    const std::string rowidParam = "?" + std::to_string(m + 1);
    std::string sql;
    auto addLeg = [&](int equal, const std::string& last) {
        std::string leg = select;
        for (int i = 0; i < equal; ++i)
            leg += schema_.column(components[i]) + " IS ?" + std::to_string(i + 1) + " AND ";
        sql += (sql.empty() ? "" : " UNION ALL ") + leg + last;
    };
    for (int j = m; j >= 0; --j) {
        if (j == m) {
            addLeg(j, "rowid" + (inclusive ? reaching : beyond) + rowidParam);
            continue;
        }
        const std::string column = schema_.column(components[j]);
        if (nulls & (1u << j)) {
            if (forward)
                addLeg(j, column + " IS NOT NULL");
        } else {
            addLeg(j, column + beyond + "?" + std::to_string(j + 1));
            if (!forward)
                addLeg(j, column + " IS NULL");
        }
    }
    return sql + orderBy(key, direction) + " LIMIT ?" + std::to_string(m + 2);
}

// A row as read; a value no field can hold fails the read with the layout error.
Outcome<Row> SqliteFile::readRow(const Statement& s) const
{
    Row row;
    row.rowid = s.columnInt(0);
    row.record.resize(decl_.recordSize);
    std::string problem;
    if (!readRecord(s, decl_, 1, row.record.data(), row.stored, problem))
        return Error::layout(decl_.name + " record " + std::to_string(row.rowid) + ": " + problem);
    return row;
}

Outcome<void> SqliteFile::fetch(Cursor& cursor, Direction direction, int count)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    const int key = c.order == Order::Key ? c.key : 0;
    Outcome<Statement*> statement = nullptr;
    int limitParam = 1;
    if (c.anchor == Anchor::At) {
        const unsigned nulls = nullComponents(c.values);
        statement = prepared(c, statementId(SeekFrom, key, direction, c.inclusive, nulls),
                             [&] { return seekFromSql(c, key, direction, c.inclusive, nulls); });
        if (!statement)
            return statement.error();
        int p = 1;
        for (const Value& v : c.values)
            bindValue(**statement, p++, v);
        (*statement)->bind(p++, c.rowid);
        limitParam = p;
    } else {
        statement = prepared(c, statementId(SeekStart, key, direction), [&] { return seekStartSql(c, key, direction); });
        if (!statement)
            return statement.error();
    }
    Statement& s = **statement;
    s.bind(limitParam, std::int64_t(count));
    ResetGuard guard(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        Outcome<Row> row = readRow(s);
        if (!row)
            return row.error();
        c.ahead.push_back(std::move(*row));
    }
    if (rc != SQLITE_DONE) {
        // A damaged page met on the way through a key: the keys need rebuilding.
        if (isCorruption(rc))
            return Error(Error::KeysInvalid);
        return sqliteError(connection().handle());
    }
    return {};
}

Outcome<std::optional<Row>> SqliteFile::fetchRow(Cursor& cursor, std::int64_t rowid)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    Outcome<Statement*> s = prepared(c, statementId(ByRowid),
                                     [&] { return "SELECT " + selectList() + " FROM " + from(c) + " WHERE rowid = ?1"; });
    if (!s)
        return s.error();
    ResetGuard guard(**s);
    (*s)->bind(1, rowid);
    const int rc = (*s)->step();
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE)
            return std::optional<Row>();
        return sqliteError(connection().handle());
    }
    Outcome<Row> row = readRow(**s);
    if (!row)
        return row.error();
    return std::optional<Row>(std::move(*row));
}

Outcome<std::int64_t> SqliteFile::records(Cursor& cursor)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    Outcome<Statement*> s = prepared(c, statementId(Count), [&] { return "SELECT count(*) FROM " + from(c); });
    if (!s)
        return s.error();
    ResetGuard guard(**s);
    if ((*s)->step() != SQLITE_ROW)
        return sqliteError(connection().handle());
    return (*s)->columnInt(0);
}

Outcome<Written> SqliteFile::run(Statement& s) const
{
    connection().pauseReads(); // a write never joins a run of reads
    ResetGuard guard(s);
    sqlite3* db = connection().handle();
    if (s.step() != SQLITE_DONE)
        return sqliteError(db);
    return Written{sqlite3_changes(db) > 0, sqlite3_last_insert_rowid(db)};
}

// A text of more bytes than its field has characters marks the file before it is written, so
// that a station of the release before refuses the file instead of cutting the text.
Outcome<void> SqliteFile::markIfWide(Cursor& cursor, const char* record)
{
    if (!schema_.needsCharacterWidths(record))
        return {};
    auto& c = static_cast<SqliteCursor&>(cursor);
    Outcome<Statement*> s = prepared(c, statementId(MarkWide), [&] {
        return "UPDATE " + quoted(c.schema) + "." + LayoutTable + " SET descriptor = ?2 WHERE descriptor = ?1";
    });
    if (!s)
        return s.error();
    (*s)->bind(1, std::string_view(schema_.layoutDescriptor()));
    (*s)->bind(2, std::string_view(schema_.characterWideDescriptor()));
    return done(run(**s));
}

Outcome<Written> SqliteFile::insert(Cursor& cursor, const char* record)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    if (Outcome<void> marked = markIfWide(c, record); !marked)
        return marked.error();
    Outcome<Statement*> s = prepared(c, statementId(Insert), [&] {
        std::string params;
        for (std::size_t i = 1; i <= decl_.fields.size(); ++i)
            params += (i > 1 ? ", ?" : "?") + std::to_string(i);
        return "INSERT INTO " + from(c) + "(" + schema_.columnList() + ") VALUES (" + params + ")";
    });
    if (!s)
        return s.error();
    bindValues(**s, recordValues(decl_, record), 1);
    return run(**s);
}

Outcome<Written> SqliteFile::update(Cursor& cursor, std::int64_t rowid, const char* record)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    if (Outcome<void> marked = markIfWide(c, record); !marked)
        return marked.error();
    Outcome<Statement*> s = prepared(c, statementId(Update), [&] {
        std::string assignments;
        for (std::size_t i = 1; i <= decl_.fields.size(); ++i)
            assignments += (i > 1 ? ", " : "") + schema_.column(int(i)) + " = ?" + std::to_string(i);
        return "UPDATE " + from(c) + " SET " + assignments + " WHERE rowid = ?" + std::to_string(decl_.fields.size() + 1);
    });
    if (!s)
        return s.error();
    bindValues(**s, writtenValues(decl_, record, c.currentRecord, c.currentStored), 1);
    (*s)->bind(int(decl_.fields.size()) + 1, rowid);
    return run(**s);
}

Outcome<Written> SqliteFile::erase(Cursor& cursor, std::int64_t rowid)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    Outcome<Statement*> s =
        prepared(c, statementId(Delete), [&] { return "DELETE FROM " + from(c) + " WHERE rowid = ?1"; });
    if (!s)
        return s.error();
    (*s)->bind(1, rowid);
    return run(**s);
}

Outcome<bool> SqliteFile::duplicate(Cursor& cursor, int key, const Values& values, std::int64_t except)
{
    auto& c = static_cast<SqliteCursor&>(cursor);
    const std::vector<int>& components = keyDecl(key).components;
    Outcome<Statement*> s = prepared(c, statementId(Duplicate, key), [&] {
        std::string sql = "SELECT 1 FROM " + from(c) + " INDEXED BY " + schema_.indexName(key) + " WHERE ";
        for (std::size_t i = 0; i < components.size(); ++i)
            sql += schema_.column(components[i]) + " = ?" + std::to_string(i + 1) + " AND ";
        return sql + "rowid <> ?" + std::to_string(components.size() + 1) + " LIMIT 1";
    });
    if (!s)
        return s.error();
    ResetGuard guard(**s);
    int p = 1;
    for (const Value& v : values)
        bindValue(**s, p++, v);
    (*s)->bind(p, except);
    const int rc = (*s)->step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return sqliteError(connection().handle());
    return rc == SQLITE_ROW;
}

class SqliteStore final : public Store {
public:
    std::unique_ptr<FileDriver> driverFor(const FileDecl& decl, FileIdentity identity) override
    {
        return std::make_unique<SqliteFile>(decl, std::move(identity));
    }
    TransactionState transaction() override { return connection().transaction(); }
    Outcome<void> mayWrite() override { return connection().mayWrite(); }
    Outcome<void> begin(int waitSeconds, const std::vector<FileDriver*>& files) override
    {
        std::vector<ThreadConnection::TransactionFile> list;
        for (FileDriver* file : files) {
            auto& f = static_cast<SqliteFile&>(*file);
            Outcome<SqliteCursor*> c = f.sqliteCursor();
            if (!c) {
                refuseBegin(c.error());
                return c.error();
            }
            list.push_back(f.transactionFile(**c));
        }
        return connection().begin(waitSeconds, std::move(list));
    }
    void refuseBegin(const Error& why) override { connection().refuseBegin(why); }
    void beginReads() override { connection().beginReads(); }
    void endReads() override { connection().endReads(); }
    Outcome<void> commit() override { return connection().commit(); }
    Outcome<void> rollback() override { return connection().rollback(); }
};
} // namespace

Store& sqliteStore()
{
    static SqliteStore store;
    return store;
}

} // namespace rt::files
