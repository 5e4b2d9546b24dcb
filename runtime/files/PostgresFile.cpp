/*
 * Reads and writes the records of a data file as rows of a PostgreSQL table, over the calling
 * thread's connection. A PgStore keeps the connection string and makes a PgFile for a declared
 * file; the PgFile builds its SQL from the names and key terms of its PgSchema, runs it under a
 * statement name and turns the result into rows or a Written. Sequential reading starts from the
 * position held in a cursor and queues the rows in that cursor. While a transaction is active the
 * same reads also lock what they return, owners before owned rows where a single row is fetched.
 */
#include "PostgresFile.h"

#include <charconv>
#include <cstring>

#include "core/Errors.h"
#include "core/FixedText.h"
#include "files/Postgres.h"
#include "files/PostgresSchema.h"
#include "files/Record.h"
#include "files/Sqlite.h"

namespace rt::files {

namespace {
// A key value as the index compares it; no value (the lowest, from a blank buffer) is the
// lowest text, as the columns hold no NULL.
std::string parameter(const Value& v)
{
    // Text is folded here just as PgSchema::keyTerm folds the column, so "Ab" is sent as "ab" and
    // meets the column's own folded value. Folding one side alone would make seeks start at the
    // wrong place.
    return v.isText() || v.kind == Value::Kind::Null ? lowerAscii(v.text) : std::to_string(v.number);
}

// Parses a decimal number as the server prints it. from_chars leaves n untouched when the text
// does not start with a number or the number does not fit, so such text gives 0 and no error; a
// NULL column, which libpq shows as an empty text, gives 0 too.
std::int64_t toInt(const char* text)
{
    std::int64_t n = 0;
    std::from_chars(text, text + std::strlen(text), n);
    return n;
}

// Each value stands for one shape of SQL text and becomes part of the statement's name. The locked
// reads have values of their own because FOR UPDATE changes the text.
enum Kind { SeekStart = 1, SeekFrom, ById, ByIdLocked, Insert, Update, Delete, Count, Duplicate, Size, LockOwner,
            SeekStartLocked, SeekFromLocked };

class PgStore;

class PgFile final : public FileDriver {
public:
    PgFile(PgStore& store, const FileDecl& decl, FileIdentity identity);

    Store& store() override;
    Outcome<void> open(bool readOnly) override { return schema_.check(connection(), readOnly); }
    Outcome<void> create() override { return schema_.create(connection()); }
    Outcome<void> build() override { return schema_.rebuildIndexes(connection()); }
    std::string path() const override { return schema_.table(); }
    Outcome<std::int64_t> storedBytes() override;

    Outcome<Cursor*> cursor() override;
    Outcome<void> fetch(Cursor& c, Direction direction, int count) override;
    Outcome<std::optional<Row>> fetchRow(Cursor& c, std::int64_t rowid) override;
    Outcome<std::int64_t> records(Cursor& c) override;
    Outcome<Written> insert(Cursor& c, const char* record) override;
    Outcome<Written> update(Cursor& c, std::int64_t rowid, const char* record) override;
    Outcome<Written> erase(Cursor& c, std::int64_t rowid) override;
    Outcome<bool> duplicate(Cursor& c, int key, const Values& values, std::int64_t except) override;
    bool appendsInBulk() const override { return true; }
    Outcome<void> appendAll(const std::vector<std::string>& records) override;

    const std::string& table() const { return schema_.table(); }
    // The counter belongs to whoever made the identity. PgStore::begin collects the counters of a
    // transaction's files and hands them to the connection.
    std::atomic<std::uint64_t>* writes() const { return identity_.writes; }

private:
    // Asked of the store on each call and not kept in a member, because the connection depends on
    // the thread that calls.
    PgConnection& connection() const;
    std::string statementName(Kind kind, int key = 0, Direction direction = Direction::Forward,
                              bool inclusive = false) const;
    std::string column(int field) const { return schema_.column(field); }
    std::string from() const { return quoted(schema_.table()); }
    // The owners' table and column of an owned file.
    std::string ownerTable() const { return quoted(lowerAscii(decl_.owner->file)); }
    // Like ownerTable, this dereferences decl_.owner, so it is to be called only for a file that
    // declares an owner.
    std::string ownerColumn() const { return quoted(lowerAscii(decl_.owner->ownerField)); }
    Outcome<void> lockOwner(std::int64_t rowid);
    Outcome<Row> readRow(PGresult* r, int row) const;
    static PgParams recordParams(const Values& values);
    Outcome<Written> changed(Outcome<PgResult> r) const;

    // The store and the declaration are held by reference, so both must outlive this object.
    PgStore& store_;
    const FileDecl& decl_;
    FileIdentity identity_;
    PgSchema schema_;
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
    Outcome<void> mayWrite() override { return connection().mayWrite(); }
    Outcome<void> begin(int waitSeconds, const std::vector<FileDriver*>& files) override
    {
        // The cast below is unchecked: the drivers passed in must be ones that driverFor of a
        // PostgreSQL store made.
        std::vector<std::atomic<std::uint64_t>*> writes;
        for (FileDriver* f : files)
            writes.push_back(static_cast<PgFile*>(f)->writes());
        return connection().begin(waitSeconds, std::move(writes));
    }
    void refuseBegin(const Error& why) override { connection().refuseBegin(why); }
    Outcome<void> commit() override { return connection().commit(); }
    Outcome<void> rollback() override { return connection().rollback(); }
    bool conflicted(const Error& error) const override { return connection().conflicted(error); }

private:
    std::string url_;
};

PgFile::PgFile(PgStore& store, const FileDecl& decl, FileIdentity identity)
    : store_(store), decl_(decl), identity_(std::move(identity)), schema_(decl)
{
}

Store& PgFile::store() { return store_; }

PgConnection& PgFile::connection() const { return store_.connection(); }

// Packs the variant into one number: kind 2 (SeekFrom) on key 3, backward and inclusive, gives
// 2000 + 30 + 2 + 1, so file 7 names it "f7_2033". The parts stay apart as long as key numbers are
// below 100; key 100 would run into the next kind.
std::string PgFile::statementName(Kind kind, int key, Direction direction, bool inclusive) const
{
    return "f" + std::to_string(identity_.id) + "_" + std::to_string(kind * 1000 + key * 10 +
                                                                       (direction == Direction::Backward ? 2 : 0) +
                                                                       (inclusive ? 1 : 0));
}

// pg_table_size leaves out the indexes. to_regclass yields NULL for a table that does not exist,
// which comes back as an empty text and so counts as 0 bytes. The name is passed quoted because
// to_regclass parses it as an SQL identifier.
Outcome<std::int64_t> PgFile::storedBytes()
{
    Outcome<PgResult> r = connection().run(statementName(Size), "SELECT pg_table_size(to_regclass($1))", {from()});
    if (!r)
        return r.error();
    if (PQntuples(r->get()) != 1)
        return std::int64_t(0);
    return toInt(PQgetvalue(r->get(), 0, 0));
}

// ---- the calling thread

Outcome<Cursor*> PgFile::cursor()
{
    PgConnection& c = connection();
    Outcome<PgCursor*> cursor = c.cursorFor(identity_.id, identity_.state->generation.load());
    if (!cursor)
        return std::move(cursor).error();
    // Asked before the cursor is given out, so that a connection that cannot be used shows up as
    // this call's error and not at the first read.
    if (Outcome<void> connected = c.ready(); !connected)
        return std::move(connected).error();
    return *cursor;
}

// A row as read, its texts held as the SQLite driver holds them (Record.h: holdValue).
Outcome<Row> PgFile::readRow(PGresult* r, int row) const
{
    Row out;
    out.rowid = toInt(PQgetvalue(r, row, 0));
    out.record.assign(decl_.recordSize, '\0');
    // Nearly every row holds what this program wrote: its values go straight into the record,
    // and the stored values are taken only for a row with one that does not fit as it is.
    bool asStored = true;
    // Column 0 is the id, so field i is read from column i + 1, the order in which PgSchema builds
    // the select list. The loop ends at the first value that is NULL or cannot be held just as
    // stored.
    for (int i = 0; asStored && i < int(decl_.fields.size()); ++i) {
        const FieldDecl& f = decl_.fields[std::size_t(i)];
        const char* value = PQgetvalue(r, row, i + 1);
        asStored = !PQgetisnull(r, row, i + 1) &&
                   (f.type == FieldType::Text ? holdTextAsStored(f, std::string_view(value, std::strlen(value)), out.record.data())
                                              : holdNumberAsStored(f, toInt(value), out.record.data()));
    }
    if (asStored)
        return out;
    // The first pass may have filled some fields before it met the one that did not fit, so the
    // second starts again from a zeroed record.
    out.record.assign(decl_.recordSize, '\0');
    Values stored;
    stored.reserve(decl_.fields.size());
    int column = 1;
    std::string problem;
    for (const FieldDecl& f : decl_.fields) {
        const char* value = PQgetvalue(r, row, column);
        // The increment sits in this test because it runs once for each field, whichever branch is
        // taken; value was fetched before it.
        if (PQgetisnull(r, row, column++))
            stored.push_back(Value::none());
        else if (f.type == FieldType::Text)
            stored.push_back(Value::ofText(std::string(value, std::strlen(value))));
        else
            stored.push_back(Value::ofNumber(toInt(value)));
        if (!holdValue(f, stored.back(), out.record.data(), problem))
            return Error::layout(schema_.table() + " record " + std::to_string(out.rowid) + ": " + problem);
    }
    // Set on this path alone: a row that the first pass took whole leaves with out.stored as
    // constructed.
    out.stored = differingValues(decl_, out.record.data(), std::move(stored));
    return out;
}

// Entries after (or before) the anchor in the key's order, read by one row comparison that the
// key's index serves in order.
Outcome<void> PgFile::fetch(Cursor& c, Direction direction, int count)
{
    // Key 0 stands for file order: keyTerms(0) is just the id, so the same code below serves both
    // orders.
    const int key = c.order == Order::Key ? c.key : 0;
    const bool from = c.anchor == Anchor::At;
    // Rows read inside a transaction are read to be written (a cascade's relations): locked,
    // and one another station deletes meanwhile is passed over instead of failing the delete.
    const bool locked = connection().transaction() == TransactionState::Active;
    const std::vector<std::string> terms = schema_.keyTerms(key);
    const char* dir = direction == Direction::Forward ? "" : " DESC";
    const Kind kind = from ? (locked ? SeekFromLocked : SeekFrom) : (locked ? SeekStartLocked : SeekStart);
    const std::string name = statementName(kind, key, direction, from && c.inclusive);
    // A forward, exclusive seek on a key of one field gives WHERE (term, id) > ($1, $2) ORDER BY
    // term, id LIMIT $3. Rows compare term by term, so among equal keys the id decides and reading
    // goes on after the anchor without skipping or repeating one. Backward, the operator turns
    // round and each term gets DESC; turning just some of them would no longer be the index order
    // read in reverse.
    auto sql = [&] {
        std::string row, params, order;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            row += (i ? ", " : "") + terms[i];
            params += (i ? ", $" : "$") + std::to_string(i + 1);
            order += (i ? ", " : "") + terms[i] + dir;
        }
        std::string s = "SELECT " + schema_.selectList() + " FROM " + this->from();
        if (from) {
            const char* op = direction == Direction::Forward ? (c.inclusive ? " >= " : " > ")
                                                             : (c.inclusive ? " <= " : " < ");
            s += " WHERE (" + row + ")" + op + "(" + params + ")";
        }
        // The limit is numbered after the anchor's parameters: $3 when there are two terms, $1
        // when reading starts at an end of the file.
        return s + " ORDER BY " + order + " LIMIT $" + std::to_string(from ? terms.size() + 1 : 1) +
               (locked ? " FOR UPDATE" : "");
    };
    PgParams params;
    // The parameters must line up with the key's terms: one value for each component, then the
    // rowid for the closing id. In file order c.values therefore has to be empty.
    if (from) {
        for (const Value& v : c.values)
            params.push_back(parameter(v));
        params.push_back(std::to_string(c.rowid));
    }
    params.push_back(std::to_string(count));
    Outcome<PgResult> r = connection().run(name, sql(), params);
    if (!r)
        return r.error();
    // Finding no rows is a success that leaves c.ahead as it was. If a row cannot be held in the
    // record, the ones before it are already queued when the error is returned.
    for (int i = 0; i < PQntuples(r->get()); ++i) {
        Outcome<Row> row = readRow(r->get(), i);
        if (!row)
            return row.error();
        c.ahead.push_back(std::move(*row));
    }
    return {};
}

// Locks one owner of the row (in share: several stations may, a delete of the owner waits)
// before the row itself, so that every transaction takes owners before what they own: a
// cascade holding the owner and waiting for the row never meets one holding the row and
// waiting for the owner.
Outcome<void> PgFile::lockOwner(std::int64_t rowid)
{
    // The owner is found through the owned row's own field, so the caller needs just the rowid.
    // The number of rows found is not looked at: when the row or its owner is gone, nothing is
    // locked and the call still succeeds.
    const std::string field = column(decl_.owner->field);
    return done(connection().run(statementName(LockOwner),
                                 "SELECT 1 FROM " + ownerTable() + " WHERE " + ownerColumn() + " = (SELECT " + field +
                                     " FROM " + from() + " WHERE id = $1) LIMIT 1 FOR SHARE",
                                 {std::to_string(rowid)}));
}

// Inside a transaction the row is read locked, so what is compared with it stays as read.
Outcome<std::optional<Row>> PgFile::fetchRow(Cursor&, std::int64_t rowid)
{
    const bool locked = connection().transaction() == TransactionState::Active;
    if (locked && decl_.owner)
        if (Outcome<void> owner = lockOwner(rowid); !owner)
            return std::move(owner).error();
    Outcome<PgResult> r = connection().run(statementName(locked ? ByIdLocked : ById),
                                           "SELECT " + schema_.selectList() + " FROM " + from() + " WHERE id = $1" +
                                               (locked ? " FOR UPDATE" : ""),
                                           {std::to_string(rowid)});
    if (!r)
        return r.error();
    // A row that is no longer there is a success without a value, which keeps it apart from a read
    // that failed.
    if (PQntuples(r->get()) == 0)
        return std::optional<Row>();
    Outcome<Row> row = readRow(r->get(), 0);
    if (!row)
        return row.error();
    return std::optional<Row>(std::move(*row));
}

// An exact count, for which PostgreSQL scans the table or an index, so its cost grows with the
// file.
Outcome<std::int64_t> PgFile::records(Cursor&)
{
    Outcome<PgResult> r = connection().run(statementName(Count), "SELECT count(*) FROM " + from());
    if (!r)
        return r.error();
    return toInt(PQgetvalue(r->get(), 0, 0));
}

// Gives the values as text in field order, so that value i becomes parameter $i+1 of the insert
// and update statements. A null value becomes SQL NULL, which the NOT NULL columns refuse.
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

// Serves statements with and without RETURNING. An insert returns a row, so the result is true
// with the new id; an update or delete returns none, so PQcmdTuples decides and the id is 0. An
// update of a row that is gone reports "0" and comes out as false, not as an error.
Outcome<Written> PgFile::changed(Outcome<PgResult> r) const
{
    if (!r)
        return r.error();
    PGresult* result = r->get();
    const bool any = PQntuples(result) > 0 || std::strcmp(PQcmdTuples(result), "0") != 0;
    return Written{any, PQntuples(result) > 0 ? toInt(PQgetvalue(result, 0, 0)) : 0};
}

// An owned record is added only while one of its owners exists, and that owner is locked in
// share until the add is committed: a delete of the owner (a cascade) waits for the add and
// then deletes the record with the owner, or goes first and the add finds no owner.
Outcome<Written> PgFile::insert(Cursor&, const char* record)
{
    auto sql = [&] {
        std::string columns, params;
        // Fields count from 1 here, so field f is parameter $f, and decl_.owner->field can serve
        // directly as a parameter number.
        for (std::size_t f = 1; f <= decl_.fields.size(); ++f) {
            columns += (f > 1 ? ", " : "") + column(int(f));
            params += (f > 1 ? ", $" : "$") + std::to_string(f) +
                      (decl_.fields[f - 1].type == FieldType::Text ? "::text" : "::smallint");
        }
        const std::string into = "INSERT INTO " + from() + " (" + columns + ") ";
        if (!decl_.owner)
            return into + "VALUES (" + params + ") RETURNING id";
        // With three fields and the owner's value in field 2 this selects $1, $2, $3 FROM owner,
        // where owner is looked up by $2. No owner means no row to select and nothing inserted;
        // LIMIT 1 keeps several matching owners from inserting the record several times.
        return "WITH owner AS (SELECT 1 FROM " + ownerTable() + " WHERE " + ownerColumn() + " = $" +
               std::to_string(decl_.owner->field) + " LIMIT 1 FOR SHARE) " + into + "SELECT " + params +
               " FROM owner RETURNING id";
    };
    const PgParams params = recordParams(recordValues(decl_, record));
    Outcome<PgResult> r = connection().write(statementName(Insert), sql(), params);
    // A plain VALUES insert returns its one row, so an empty result here means that the owner
    // lookup found nothing. The statement itself succeeded, so the error has to be made here, with
    // the value that was looked for.
    if (r && PQntuples(r->get()) == 0)
        return Error::driver(decl_.owner->file + " holds no record with " + decl_.owner->ownerField + " " +
                                 params[std::size_t(decl_.owner->field - 1)].value_or(""),
                             "23503");
    return changed(std::move(r));
}

Outcome<Written> PgFile::update(Cursor& c, std::int64_t rowid, const char* record)
{
    auto sql = [&] {
        std::string assignments;
        for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
            assignments += (f > 1 ? ", " : "") + column(int(f)) + " = $" + std::to_string(f);
        return "UPDATE " + from() + " SET " + assignments + " WHERE id = $" + std::to_string(decl_.fields.size() + 1);
    };
    // The order matters: the field values take $1 to $n, and the rowid pushed after them is the
    // $n+1 of the WHERE clause, $4 for a file of three fields.
    PgParams params = recordParams(writtenValues(decl_, record, c.currentRecord, c.currentStored));
    params.push_back(std::to_string(rowid));
    return changed(connection().write(statementName(Update), sql(), params));
}

Outcome<Written> PgFile::erase(Cursor&, std::int64_t rowid)
{
    return changed(connection().write(statementName(Delete), "DELETE FROM " + from() + " WHERE id = $1",
                                      {std::to_string(rowid)}));
}

// Looks for another row with the same key values, folded as the index folds them, so "Ab"
// duplicates "ab". The row `except` is left out, so that a record being updated does not count as
// its own duplicate. The key must be 1 or more: key 0 has no terms besides the id. The key indexes
// are not unique ones, so inserting a duplicate raises no error from them.
Outcome<bool> PgFile::duplicate(Cursor&, int key, const Values& values, std::int64_t except)
{
    std::vector<std::string> terms = schema_.keyTerms(key);
    terms.pop_back(); // not the identity
    auto sql = [&] {
        std::string row, params;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            row += (i ? ", " : "") + terms[i];
            params += (i ? ", $" : "$") + std::to_string(i + 1);
        }
        return "SELECT 1 FROM " + from() + " WHERE (" + row + ") = (" + params + ") AND id <> $" +
               std::to_string(terms.size() + 1) + " LIMIT 1";
    };
    PgParams params;
    for (const Value& v : values)
        params.push_back(parameter(v));
    params.push_back(std::to_string(except));
    Outcome<PgResult> r = connection().run(statementName(Duplicate, key), sql(), params);
    if (!r)
        return r.error();
    return PQntuples(r->get()) > 0;
}

// One COPY of all the records, in COPY's text format (a tab between fields, a line each).
Outcome<void> PgFile::appendAll(const std::vector<std::string>& records)
{
    std::string columns, data;
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        columns += (f > 1 ? ", " : "") + column(int(f));
    // An estimate that saves regrowing: the record's size plus one separator a field. Escapes and
    // long numbers may exceed it, and the string then simply grows.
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
            // These four characters have a meaning of their own in COPY's text format. Unescaped,
            // a tab would split the field, a line end would end the row, and a text made of a
            // backslash and N would be read as NULL.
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
    // The column list leaves out the id, so the server numbers the rows itself as it takes them
    // in, in the order of `records`.
    return connection().copyIn("COPY " + from() + " (" + columns + ") FROM STDIN", data);
}
} // namespace

std::unique_ptr<Store> makePostgresStore(const std::string& url) { return std::make_unique<PgStore>(url); }

} // namespace rt::files
