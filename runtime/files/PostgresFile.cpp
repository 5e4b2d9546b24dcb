#include "PostgresFile.h"

#include <charconv>
#include <cstring>

#include "core/Errors.h"
#include "core/FixedText.h"
#include "files/Postgres.h"
#include "files/Record.h"
#include "files/Sqlite.h"
#include "files/ThreadTransaction.h"

namespace rt::files {

namespace {
constexpr char Upper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char Lower[] = "abcdefghijklmnopqrstuvwxyz";

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// A key value as the index compares it; no value (the lowest, from a blank buffer) is the
// lowest text, as the columns hold no NULL.
std::string parameter(const Value& v)
{
    return v.isText() || v.kind == Value::Kind::Null ? lowerAscii(v.text) : std::to_string(v.number);
}

std::int64_t toInt(const char* text)
{
    std::int64_t n = 0;
    std::from_chars(text, text + std::strlen(text), n);
    return n;
}

enum Kind { SeekStart = 1, SeekFrom, ById, ByIdLocked, Insert, Update, Delete, Count, Duplicate, Size };

class PgStore;

class PgFile final : public FileDriver {
public:
    PgFile(PgStore& store, const FileDecl& decl, FileIdentity identity);

    Store& store() override;
    void open(bool readOnly) override;
    void create() override;
    void build() override;
    std::string path() const override { return table_; }
    std::int64_t storedBytes() override;

    Cursor* cursor() override;
    bool fetch(Cursor& c, Direction direction, int count) override;
    Found fetchRow(Cursor& c, std::int64_t rowid, Row& row) override;
    std::int64_t records(Cursor& c) override;
    WriteOutcome insert(Cursor& c, const char* record) override;
    WriteOutcome update(Cursor& c, std::int64_t rowid, const char* record) override;
    WriteOutcome erase(Cursor& c, std::int64_t rowid) override;
    Found duplicate(Cursor& c, int key, const Values& values, std::int64_t except) override;
    bool appendsInBulk() const override { return true; }
    bool appendAll(const std::vector<std::string>& records) override;

    const std::string& table() const { return table_; }
    std::atomic<std::uint64_t>* writes() const { return identity_.writes; }

private:
    PgConnection& connection() const;
    std::string statementName(Kind kind, int key = 0, Direction direction = Direction::Forward,
                              bool inclusive = false) const;
    std::string column(int field) const;
    // A key component as the index holds it.
    std::string keyTerm(int field) const;
    std::vector<std::string> keyTerms(int key) const;
    std::string indexName(int key) const { return table_ + "_key" + std::to_string(key); }
    std::string createIndexSql(int key) const;
    std::string expectedIndexDef(int key) const;
    std::string layoutDescriptor() const;
    std::string createTableSql() const;

    int checkTable(std::string& oid);
    int checkIndexes(const std::string& oid);
    bool createIndexes();
    bool readRow(PGresult* r, int row, Row& out) const;
    static PgParams recordParams(const Values& values);
    WriteOutcome changed(const PgResult& r) const;
    // Runs `steps` in a transaction of their own; the first failure's error is left.
    template <typename Steps>
    void transactionally(Steps&& steps);

    PgStore& store_;
    const FileDecl& decl_;
    FileIdentity identity_;
    std::string table_;
    std::string schema_; // where the table was found (the connection's search path)
    std::string selectList_;
};

class PgStore final : public Store {
public:
    explicit PgStore(std::string url) : url_(std::move(url)) {}
    const std::string& url() const { return url_; }
    PgConnection& connection() const { return PgConnection::forThread(url_); }

    std::unique_ptr<FileDriver> driverFor(const FileDecl& decl, FileIdentity identity) override
    {
        return std::make_unique<PgFile>(*this, decl, std::move(identity));
    }
    TransactionState transaction() override { return connection().transaction(); }
    bool refuseWrite() override { return connection().refuseWrite(); }
    void begin(int waitSeconds, const std::vector<FileDriver*>& files) override
    {
        std::vector<std::string> tables;
        std::vector<std::atomic<std::uint64_t>*> writes;
        for (FileDriver* f : files) {
            tables.push_back(static_cast<PgFile*>(f)->table());
            writes.push_back(static_cast<PgFile*>(f)->writes());
        }
        connection().begin(waitSeconds, std::move(tables), std::move(writes));
    }
    void refuseBegin() override { connection().refuseBegin(); }
    void commit() override { connection().commit(); }
    void rollback() override { connection().rollback(); }

private:
    std::string url_;
};

PgFile::PgFile(PgStore& store, const FileDecl& decl, FileIdentity identity)
    : store_(store), decl_(decl), identity_(std::move(identity)), table_(lowerAscii(decl.name))
{
    selectList_ = "id";
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        selectList_ += ", " + column(int(f));
}

Store& PgFile::store() { return store_; }

PgConnection& PgFile::connection() const { return store_.connection(); }

std::string PgFile::statementName(Kind kind, int key, Direction direction, bool inclusive) const
{
    return "f" + std::to_string(identity_.id) + "_" + std::to_string(kind * 1000 + key * 10 +
                                                                       (direction == Direction::Backward ? 2 : 0) +
                                                                       (inclusive ? 1 : 0));
}

std::string PgFile::column(int field) const { return quoted(lowerAscii(decl_.fields.at(field - 1).name)); }

std::string PgFile::keyTerm(int field) const
{
    if (decl_.fields.at(field - 1).type != FieldType::Text)
        return column(field);
    return "(translate(" + column(field) + ", '" + Upper + "', '" + Lower + "') COLLATE \"C\")";
}

std::vector<std::string> PgFile::keyTerms(int key) const
{
    std::vector<std::string> terms;
    if (key > 0)
        for (int field : decl_.keys.at(key - 1).components)
            terms.push_back(keyTerm(field));
    terms.push_back("id");
    return terms;
}

std::string PgFile::createIndexSql(int key) const
{
    std::string list;
    for (const std::string& t : keyTerms(key))
        list += (list.empty() ? "" : ", ") + t;
    return "CREATE INDEX " + quoted(indexName(key)) + " ON " + quoted(table_) + " (" + list + ")";
}

// How the server shows the index createIndexSql makes (pg_get_indexdef).
std::string PgFile::expectedIndexDef(int key) const
{
    std::string list;
    for (int field : decl_.keys.at(key - 1).components) {
        const std::string name = lowerAscii(decl_.fields.at(field - 1).name);
        list += (list.empty() ? "" : ", ");
        list += decl_.fields.at(field - 1).type == FieldType::Text
                    ? "translate(" + name + ", '" + Upper + "'::text, '" + Lower + "'::text) COLLATE \"C\""
                    : name;
    }
    return "CREATE INDEX " + indexName(key) + " ON " + schema_ + "." + table_ + " USING btree (" + list + ", id)";
}

// The stored record as declared: fields, types and widths in characters, one position a
// character (how the buffer holds a character is not the table's business).
std::string PgFile::layoutDescriptor() const
{
    std::string d = decl_.name + ";" + std::to_string(decl_.declaredRecordSize());
    std::size_t position = 0;
    for (const FieldDecl& f : decl_.fields) {
        d += ";" + f.name + ":" + (f.type == FieldType::Text ? "T" : "I") + ":" + std::to_string(position) + ":" +
             std::to_string(f.width);
        position += f.width;
    }
    return d;
}

std::string PgFile::createTableSql() const
{
    std::string sql = "CREATE TABLE " + quoted(table_) + " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        sql += ", " + column(int(f)) + (decl_.fields[f - 1].type == FieldType::Text ? " text" : " smallint") + " NOT NULL";
    return sql + ")";
}

// ---- the file as a whole

// 0 with the table's oid, 2 when there is no table, 47 when it is not of the declared layout.
int PgFile::checkTable(std::string& oid)
{
    PgResult r = connection().run("layout", "SELECT c.oid, coalesce(obj_description(c.oid, 'pg_class'), ''), n.nspname "
                                            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE c.oid = to_regclass($1) AND c.relkind = 'r'",
                                  {quoted(table_)});
    if (!r)
        return errorCode();
    if (PQntuples(r.get()) == 0) {
        setError(Error::FileNotFound);
        return Error::FileNotFound;
    }
    oid = PQgetvalue(r.get(), 0, 0);
    schema_ = PQgetvalue(r.get(), 0, 2);
    const bool described = layoutDescriptor() == PQgetvalue(r.get(), 0, 1);
    PgResult cols = connection().run("columns",
                                     "SELECT attname, format_type(atttypid, atttypmod), attidentity, attnotnull "
                                     "FROM pg_attribute WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped "
                                     "ORDER BY attnum",
                                     {oid});
    if (!cols)
        return errorCode();
    bool same = described && PQntuples(cols.get()) == int(decl_.fields.size()) + 1;
    for (int i = 0; same && i < PQntuples(cols.get()); ++i) {
        const std::string name = PQgetvalue(cols.get(), i, 0), type = PQgetvalue(cols.get(), i, 1);
        if (i == 0) {
            same = name == "id" && type == "bigint" && std::string(PQgetvalue(cols.get(), i, 2)) == "a";
        } else {
            const FieldDecl& f = decl_.fields[std::size_t(i - 1)];
            same = name == lowerAscii(f.name) && type == (f.type == FieldType::Text ? "text" : "smallint") &&
                   std::string(PQgetvalue(cols.get(), i, 3)) == "t";
        }
    }
    if (!same) {
        setError(Error::InvalidRecordDeclaration);
        return Error::InvalidRecordDeclaration;
    }
    return 0;
}

// 0 when the primary key and exactly the declared key indexes are there and valid; else 46.
int PgFile::checkIndexes(const std::string& oid)
{
    PgResult r = connection().run("indexes",
                                  "SELECT ic.relname, i.indisprimary, i.indisvalid AND i.indisready, "
                                  "pg_get_indexdef(i.indexrelid) FROM pg_index i "
                                  "JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = $1::oid",
                                  {oid});
    if (!r)
        return errorCode();
    std::size_t matching = 0;
    bool primary = false, foreign = false;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const std::string name = PQgetvalue(r.get(), i, 0), def = PQgetvalue(r.get(), i, 3);
        const bool valid = std::string(PQgetvalue(r.get(), i, 2)) == "t";
        if (std::string(PQgetvalue(r.get(), i, 1)) == "t") {
            primary = valid && def == "CREATE UNIQUE INDEX " + name + " ON " + schema_ + "." + table_ + " USING btree (id)";
            continue;
        }
        bool declared = false;
        for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
            declared = declared || (valid && name == indexName(int(k)) && def == expectedIndexDef(int(k)));
        declared ? ++matching : foreign = true;
    }
    if (!primary || foreign || matching != decl_.keys.size()) {
        setError(Error::KeysInvalid);
        return Error::KeysInvalid;
    }
    return 0;
}

void PgFile::open(bool)
{
    std::string oid;
    if (checkTable(oid) == 0 && checkIndexes(oid) == 0)
        clearError();
}

template <typename Steps>
void PgFile::transactionally(Steps&& steps)
{
    PgConnection& c = connection();
    if (c.transaction() != TransactionState::None) {
        setError(Error::TransactionActive);
        return;
    }
    if (!c.exec("BEGIN"))
        return;
    if (steps() && c.exec("COMMIT")) {
        clearError();
        return;
    }
    const SavedError failure;
    c.exec("ROLLBACK");
    failure.restore();
}

bool PgFile::createIndexes()
{
    for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
        if (!connection().exec(createIndexSql(int(k))))
            return false;
    return true;
}

void PgFile::create()
{
    transactionally([&] {
        PgConnection& c = connection();
        return c.exec("DROP TABLE IF EXISTS " + quoted(table_)) && c.exec(createTableSql()) &&
               c.exec("COMMENT ON TABLE " + quoted(table_) + " IS '" + layoutDescriptor() + "'") && createIndexes();
    });
}

void PgFile::build()
{
    transactionally([&] {
        std::string oid;
        if (checkTable(oid) != 0)
            return false;
        PgConnection& c = connection();
        PgResult r = c.run("ownindexes",
                           "SELECT ic.relname, i.indisprimary FROM pg_index i "
                           "JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = $1::oid",
                           {oid});
        if (!r)
            return false;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const std::string name = quoted(PQgetvalue(r.get(), i, 0));
            const bool primary = std::string(PQgetvalue(r.get(), i, 1)) == "t";
            if (!c.exec(primary ? "ALTER TABLE " + quoted(table_) + " DROP CONSTRAINT " + name : "DROP INDEX " + name))
                return false;
        }
        return c.exec("ALTER TABLE " + quoted(table_) + " ADD PRIMARY KEY (id)") && createIndexes();
    });
}

std::int64_t PgFile::storedBytes()
{
    PgResult r = connection().run(statementName(Size), "SELECT pg_table_size(to_regclass($1))", {quoted(table_)});
    if (!r || PQntuples(r.get()) != 1)
        return 0;
    clearError();
    return toInt(PQgetvalue(r.get(), 0, 0));
}

// ---- the calling thread

Cursor* PgFile::cursor()
{
    PgConnection& c = connection();
    PgCursor* cursor = c.cursorFor(identity_.id, identity_.state->generation.load());
    if (cursor && !c.ready())
        return nullptr;
    return cursor;
}

// A row as read, its texts held as the SQLite driver holds them (Record.h: holdValue).
bool PgFile::readRow(PGresult* r, int row, Row& out) const
{
    out.rowid = toInt(PQgetvalue(r, row, 0));
    out.record.assign(decl_.recordSize, '\0');
    Values stored;
    stored.reserve(decl_.fields.size());
    int column = 1;
    std::string problem;
    for (const FieldDecl& f : decl_.fields) {
        const char* value = PQgetvalue(r, row, column);
        if (PQgetisnull(r, row, column++))
            stored.push_back(Value::none());
        else if (f.type == FieldType::Text)
            stored.push_back(Value::ofText(std::string(value, std::strlen(value))));
        else
            stored.push_back(Value::ofNumber(toInt(value)));
        if (!holdValue(f, stored.back(), out.record.data(), problem)) {
            setError(Error::InvalidRecordDeclaration);
            return false;
        }
    }
    out.stored = differingValues(decl_, out.record.data(), std::move(stored));
    return true;
}

// Entries after (or before) the anchor in the key's order, read by one row comparison that the
// key's index serves in order.
bool PgFile::fetch(Cursor& c, Direction direction, int count)
{
    const int key = c.order == Order::Key ? c.key : 0;
    const bool from = c.anchor == Anchor::At;
    const std::vector<std::string> terms = keyTerms(key);
    const char* dir = direction == Direction::Forward ? "" : " DESC";
    const std::string name = statementName(from ? SeekFrom : SeekStart, key, direction, from && c.inclusive);
    auto sql = [&] {
        std::string row, params, order;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            row += (i ? ", " : "") + terms[i];
            params += (i ? ", $" : "$") + std::to_string(i + 1);
            order += (i ? ", " : "") + terms[i] + dir;
        }
        std::string s = "SELECT " + selectList_ + " FROM " + quoted(table_);
        if (from) {
            const char* op = direction == Direction::Forward ? (c.inclusive ? " >= " : " > ")
                                                             : (c.inclusive ? " <= " : " < ");
            s += " WHERE (" + row + ")" + op + "(" + params + ")";
        }
        return s + " ORDER BY " + order + " LIMIT $" + std::to_string(from ? terms.size() + 1 : 1);
    };
    PgParams params;
    if (from) {
        for (const Value& v : c.values)
            params.push_back(parameter(v));
        params.push_back(std::to_string(c.rowid));
    }
    params.push_back(std::to_string(count));
    PgResult r = connection().run(name, sql(), params);
    if (!r)
        return false;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Row row;
        if (!readRow(r.get(), i, row))
            return false;
        c.ahead.push_back(std::move(row));
    }
    return true;
}

// Inside a transaction the row is read locked, so what is compared with it stays as read.
Found PgFile::fetchRow(Cursor&, std::int64_t rowid, Row& row)
{
    const bool locked = connection().transaction() == TransactionState::Active;
    PgResult r = connection().run(statementName(locked ? ByIdLocked : ById),
                                  "SELECT " + selectList_ + " FROM " + quoted(table_) + " WHERE id = $1" +
                                      (locked ? " FOR UPDATE" : ""),
                                  {std::to_string(rowid)});
    if (!r)
        return Found::Failed;
    if (PQntuples(r.get()) == 0)
        return Found::No;
    return readRow(r.get(), 0, row) ? Found::Yes : Found::Failed;
}

std::int64_t PgFile::records(Cursor&)
{
    PgResult r = connection().run(statementName(Count), "SELECT count(*) FROM " + quoted(table_));
    if (!r)
        return 0;
    clearError();
    return toInt(PQgetvalue(r.get(), 0, 0));
}

PgParams PgFile::recordParams(const Values& values)
{
    PgParams params;
    for (const Value& v : values) {
        if (v.kind == Value::Kind::Null)
            params.push_back(std::nullopt);
        else
            params.push_back(v.isText() ? v.text : std::to_string(v.number));
    }
    return params;
}

WriteOutcome PgFile::changed(const PgResult& r) const
{
    if (!r)
        return {};
    const bool any = PQntuples(r.get()) > 0 || std::strcmp(PQcmdTuples(r.get()), "0") != 0;
    return {true, any, PQntuples(r.get()) > 0 ? toInt(PQgetvalue(r.get(), 0, 0)) : 0};
}

WriteOutcome PgFile::insert(Cursor&, const char* record)
{
    auto sql = [&] {
        std::string columns, params;
        for (std::size_t f = 1; f <= decl_.fields.size(); ++f) {
            columns += (f > 1 ? ", " : "") + column(int(f));
            params += (f > 1 ? ", $" : "$") + std::to_string(f);
        }
        return "INSERT INTO " + quoted(table_) + " (" + columns + ") VALUES (" + params + ") RETURNING id";
    };
    return changed(connection().run(statementName(Insert), sql(), recordParams(recordValues(decl_, record))));
}

WriteOutcome PgFile::update(Cursor& c, std::int64_t rowid, const char* record)
{
    auto sql = [&] {
        std::string assignments;
        for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
            assignments += (f > 1 ? ", " : "") + column(int(f)) + " = $" + std::to_string(f);
        return "UPDATE " + quoted(table_) + " SET " + assignments + " WHERE id = $" +
               std::to_string(decl_.fields.size() + 1);
    };
    PgParams params = recordParams(writtenValues(decl_, record, c.currentRecord, c.currentStored));
    params.push_back(std::to_string(rowid));
    return changed(connection().run(statementName(Update), sql(), params));
}

WriteOutcome PgFile::erase(Cursor&, std::int64_t rowid)
{
    return changed(connection().run(statementName(Delete), "DELETE FROM " + quoted(table_) + " WHERE id = $1",
                                    {std::to_string(rowid)}));
}

Found PgFile::duplicate(Cursor&, int key, const Values& values, std::int64_t except)
{
    std::vector<std::string> terms = keyTerms(key);
    terms.pop_back(); // not the identity
    auto sql = [&] {
        std::string row, params;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            row += (i ? ", " : "") + terms[i];
            params += (i ? ", $" : "$") + std::to_string(i + 1);
        }
        return "SELECT 1 FROM " + quoted(table_) + " WHERE (" + row + ") = (" + params + ") AND id <> $" +
               std::to_string(terms.size() + 1) + " LIMIT 1";
    };
    PgParams params;
    for (const Value& v : values)
        params.push_back(parameter(v));
    params.push_back(std::to_string(except));
    PgResult r = connection().run(statementName(Duplicate, key), sql(), params);
    if (!r)
        return Found::Failed;
    return PQntuples(r.get()) > 0 ? Found::Yes : Found::No;
}
// One COPY of all the records, in COPY's text format (a tab between fields, a line each).
bool PgFile::appendAll(const std::vector<std::string>& records)
{
    std::string columns, data;
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        columns += (f > 1 ? ", " : "") + column(int(f));
    data.reserve(records.size() * (decl_.recordSize + decl_.fields.size()));
    for (const std::string& record : records) {
        bool first = true;
        for (const FieldDecl& f : decl_.fields) {
            if (!first)
                data += '\t';
            first = false;
            const Value v = fieldValue(f, record.data());
            if (!v.isText()) {
                data += std::to_string(v.number);
                continue;
            }
            for (char ch : v.text) {
                switch (ch) {
                case '\\': data += "\\\\"; break;
                case '\t': data += "\\t"; break;
                case '\n': data += "\\n"; break;
                case '\r': data += "\\r"; break;
                default: data += ch;
                }
            }
        }
        data += '\n';
    }
    return connection().copyIn("COPY " + quoted(table_) + " (" + columns + ") FROM STDIN", data);
}
} // namespace

std::unique_ptr<Store> makePostgresStore(const std::string& url) { return std::make_unique<PgStore>(url); }

} // namespace rt::files
