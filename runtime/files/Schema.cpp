#include "Schema.h"

#include <optional>

#include "core/Errors.h"
#include "files/Record.h"

namespace rt::files {

namespace {
// The single text that `sql` selects; nullopt when there is no row.
Outcome<std::optional<std::string>> selectText(Connection& db, const std::string& sql, const std::string& parameter)
{
    auto s = Statement::prepare(db.handle(), sql);
    if (!s)
        return s.error();
    if (!parameter.empty())
        s->bind(1, parameter);
    const int rc = s->step();
    if (rc == SQLITE_ROW)
        return std::optional<std::string>(std::string(s->columnText(0)));
    if (rc != SQLITE_DONE)
        return sqliteError(db.handle());
    return std::optional<std::string>();
}
} // namespace

Schema::Schema(const FileDecl& decl) : decl_(decl)
{
    // The descriptor tells the stored record: fields, types and widths in characters, offsets
    // counted as one position a character. How the buffer holds them in memory is not the
    // file's business, so files written when a character was a byte still match.
    std::string fields;
    std::size_t position = 0;
    for (const FieldDecl& f : decl.fields) {
        fields += ";" + f.name + ":" + (f.type == FieldType::Text ? "T" : "I") + ":" + std::to_string(position) + ":" +
                  std::to_string(f.width);
        position += f.width;
        if (!columns_.empty())
            columns_ += ", ";
        columns_ += quoted(f.name);
    }
    descriptor_ = decl.driver + ";" + decl.name + ";" + std::to_string(decl.declaredRecordSize()) + fields;
    wideDescriptor_ = descriptor_ + ";characters:UTF-8";
}

bool Schema::needsCharacterWidths(const char* record) const
{
    for (const FieldDecl& f : decl_.fields)
        if (f.type == FieldType::Text && clippedText(record + f.offset, f.bytes()).size() > f.width)
            return true;
    return false;
}

std::string Schema::column(int fieldNumber) const { return quoted(decl_.fields.at(fieldNumber - 1).name); }

std::string Schema::createTableSql() const
{
    std::string sql = std::string("CREATE TABLE ") + RecordsTable + "(";
    bool first = true;
    for (const FieldDecl& f : decl_.fields) {
        if (!first)
            sql += ", ";
        first = false;
        sql += quoted(f.name) + (f.type == FieldType::Text ? " TEXT COLLATE NOCASE" : " INTEGER");
    }
    return sql + ")";
}

std::string Schema::createLayoutSql() const { return std::string("CREATE TABLE ") + LayoutTable + "(descriptor TEXT)"; }

std::string Schema::indexName(int keyNumber) const { return "key" + std::to_string(keyNumber); }

std::string Schema::createIndexSql(int keyNumber) const
{
    std::string sql = "CREATE INDEX " + indexName(keyNumber) + " ON " + RecordsTable + "(";
    bool first = true;
    for (int field : decl_.keys.at(keyNumber - 1).components) {
        if (!first)
            sql += ", ";
        first = false;
        sql += column(field);
    }
    return sql + ")";
}

std::vector<std::string> Schema::storedObjects(Connection& db, const char* type) const
{
    std::vector<std::string> names;
    auto s = Statement::prepare(db.handle(), "SELECT name FROM sqlite_master WHERE type = ?1 AND sql IS NOT NULL "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!s)
        return names;
    s->bind(1, std::string_view(type));
    while (s->step() == SQLITE_ROW)
        names.emplace_back(s->columnText(0));
    return names;
}

Outcome<void> Schema::check(Connection& db) const
{
    for (auto step : {&Schema::checkLayout, &Schema::checkIndexes, &Schema::probeKeys, &Schema::probeNumbers}) {
        if (Outcome<void> checked = (this->*step)(db); !checked)
            return checked;
    }
    return {};
}

// A number field holds 16 bits; another program may have stored more, a text or bytes, which
// all lie beyond 32767 or below -32768 in the key's order: two seeks of each key that begins
// with a number find them, whatever the file's size (a fraction between two numbers is found
// by the read that meets it). The file is refused, naming the record.
Outcome<void> Schema::probeNumbers(Connection& db) const
{
    for (std::size_t k = 1; k <= decl_.keys.size(); ++k) {
        const int first = decl_.keys[k - 1].components.front();
        const FieldDecl& f = decl_.fields.at(std::size_t(first - 1));
        if (f.type != FieldType::Int16)
            continue;
        for (const char* beyond : {" > 32767", " < -32768"}) {
            auto s = Statement::prepare(db.handle(), "SELECT rowid, " + column(first) + " FROM " + RecordsTable +
                                                         " INDEXED BY " + indexName(int(k)) + " WHERE " +
                                                         column(first) + beyond + " LIMIT 1");
            if (!s)
                return s.error();
            const int rc = s->step();
            if (rc == SQLITE_ROW) {
                std::string record(decl_.recordSize, '\0'), problem;
                holdValue(f, columnValue(*s, 1), record.data(), problem);
                return Error::layout(decl_.name + " record " + std::to_string(s->columnInt(0)) + ": " + problem);
            }
            if (rc != SQLITE_DONE)
                return sqliteError(db.handle());
        }
    }
    return {};
}

Outcome<void> Schema::checkLayout(Connection& db) const
{
    const std::string tableSql = "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1";
    auto stored = selectText(db, tableSql, RecordsTable);
    if (!stored)
        return stored.error(); // not a database at all: SQLite's own words say it best
    if (!*stored)
        return Error::layout("no table " + std::string(RecordsTable));
    if (**stored != createTableSql())
        return Error::layout("table " + std::string(RecordsTable) + " is not of the declared record");
    stored = selectText(db, tableSql, LayoutTable);
    if (!stored)
        return stored.error();
    if (*stored) {
        stored = selectText(db, std::string("SELECT descriptor FROM ") + LayoutTable, "");
        if (!stored)
            return stored.error();
    }
    if (!*stored || (**stored != descriptor_ && **stored != wideDescriptor_))
        return Error::layout("its layout is not the declared one");
    return foreignObjects(db);
}

// Anything of another program's in the file: a trigger runs its own SQL when the program
// writes (one that deletes every person when a form saves), a view or a table is not the
// program's to keep. SQLite's own tables (sqlite_...) and the indexes of the records table
// (the keys, checked next) are not foreign.
Outcome<void> Schema::foreignObjects(Connection& db) const
{
    auto s = Statement::prepare(db.handle(),
                                "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                "AND NOT (type = 'table' AND name IN (?1, ?2)) "
                                "AND NOT (type = 'index' AND tbl_name = ?1) ORDER BY type, name");
    if (!s)
        return s.error();
    s->bind(1, std::string_view(RecordsTable));
    s->bind(2, std::string_view(LayoutTable));
    std::string found;
    int rc;
    while ((rc = s->step()) == SQLITE_ROW)
        found += (found.empty() ? "" : ", ") + std::string(s->columnText(0)) + " " +
                 quoted(s->columnText(1));
    if (rc != SQLITE_DONE)
        return sqliteError(db.handle());
    if (!found.empty())
        return Error::layout(found + " the layout does not name");
    return {};
}

Outcome<void> Schema::checkIndexes(Connection& db) const
{
    auto s = Statement::prepare(db.handle(), "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                                             "AND sql IS NOT NULL");
    if (!s)
        return s.error();
    s->bind(1, std::string_view(RecordsTable));
    std::size_t matching = 0;
    bool foreign = false;
    int rc;
    while ((rc = s->step()) == SQLITE_ROW) {
        const std::string name(s->columnText(0));
        const std::string sql(s->columnText(1));
        bool declared = false;
        for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
            if (name == indexName(int(k)) && sql == createIndexSql(int(k)))
                declared = true;
        declared ? ++matching : foreign = true;
    }
    if (rc != SQLITE_DONE)
        return sqliteError(db.handle());
    if (foreign || matching != decl_.keys.size())
        return Error(Error::KeysInvalid);
    return {};
}

// The records and each key are read at both ends, a few pages whatever the file's size: that
// finds a damaged root or edge of the table or an index. Damage elsewhere is found when a read
// reaches it (error 46 then).
Outcome<void> Schema::probeKeys(Connection& db) const
{
    std::vector<std::string> probes;
    for (const char* direction : {" ASC", " DESC"})
        probes.push_back("SELECT " + columns_ + " FROM " + RecordsTable + " ORDER BY rowid" + direction + " LIMIT 1");
    for (std::size_t k = 1; k <= decl_.keys.size(); ++k) {
        std::string order;
        for (int field : decl_.keys[k - 1].components)
            order += (order.empty() ? "" : ", ") + column(field);
        for (const char* direction : {" ASC", " DESC"})
            probes.push_back("SELECT " + order + " FROM " + RecordsTable + " INDEXED BY " + indexName(int(k)) +
                             " ORDER BY " + order + direction + " LIMIT 1");
    }
    for (const std::string& sql : probes) {
        auto s = Statement::prepare(db.handle(), sql);
        const int rc = s ? s->step() : sqlite3_extended_errcode(db.handle());
        if (isCorruption(rc))
            return Error(Error::KeysInvalid);
        if (!s)
            return s.error();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return sqliteError(db.handle());
    }
    return {};
}

namespace {
// Runs `steps` in a write transaction of their own: committed when they all succeed, rolled
// back with the first failure's error otherwise.
template <typename Steps>
Outcome<void> inTransaction(Connection& db, Steps&& steps)
{
    if (Outcome<void> begun = db.exec("BEGIN IMMEDIATE"); !begun)
        return begun;
    Outcome<void> result = steps();
    if (result)
        result = db.exec("COMMIT");
    if (!result)
        (void)db.exec("ROLLBACK");
    return result;
}
} // namespace

Outcome<void> Schema::recreate(Connection& db) const
{
    return inTransaction(db, [&]() -> Outcome<void> {
        for (const char* type : {"index", "table"})
            for (const std::string& name : storedObjects(db, type))
                if (Outcome<void> dropped = db.exec(std::string("DROP ") + (type[0] == 'i' ? "INDEX " : "TABLE ") +
                                                    quoted(name));
                    !dropped)
                    return dropped;
        if (Outcome<void> made = db.exec(createTableSql()); !made)
            return made;
        if (Outcome<void> made = db.exec(createLayoutSql()); !made)
            return made;
        auto insert = Statement::prepare(db.handle(), std::string("INSERT INTO ") + LayoutTable + "(descriptor) VALUES (?1)");
        if (!insert)
            return insert.error();
        insert->bind(1, descriptor_);
        if (insert->step() != SQLITE_DONE)
            return sqliteError(db.handle());
        return createIndexes(db);
    });
}

Outcome<void> Schema::createIndexes(Connection& db) const
{
    for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
        if (Outcome<void> made = db.exec(createIndexSql(int(k))); !made)
            return made;
    return {};
}

Outcome<void> Schema::dropIndexes(Connection& db) const
{
    auto s = Statement::prepare(db.handle(), "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                                             "AND sql IS NOT NULL");
    if (!s)
        return s.error();
    s->bind(1, std::string_view(RecordsTable));
    std::vector<std::string> names;
    while (s->step() == SQLITE_ROW)
        names.emplace_back(s->columnText(0));
    s->reset();
    for (const std::string& name : names)
        if (Outcome<void> dropped = db.exec("DROP INDEX " + quoted(name)); !dropped)
            return dropped;
    return {};
}

// An index too damaged to drop (its pages cannot be walked to free them) is taken out of the
// schema by hand; VACUUM then rewrites the file from the table alone, leaving no stray pages.
Outcome<void> Schema::forgetIndexes(Connection& db) const
{
    const Connection::Undefended undefended(db); // writable_schema is refused in defensive mode
    if (Outcome<void> writable = db.exec("PRAGMA writable_schema = ON"); !writable)
        return writable;
    Outcome<void> forgotten = inTransaction(db, [&]() -> Outcome<void> {
        auto del = Statement::prepare(db.handle(), "DELETE FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1");
        if (!del)
            return del.error();
        del->bind(1, std::string_view(RecordsTable));
        if (del->step() != SQLITE_DONE)
            return sqliteError(db.handle());
        return {};
    });
    (void)db.exec("PRAGMA writable_schema = RESET");
    if (!forgotten)
        return forgotten;
    return db.exec("VACUUM");
}

Outcome<void> Schema::rebuildIndexes(Connection& db) const
{
    if (Outcome<void> layout = checkLayout(db); !layout)
        return layout;
    if (Outcome<void> begun = db.exec("BEGIN IMMEDIATE"); !begun)
        return begun;
    if (Outcome<void> dropped = dropIndexes(db); !dropped) {
        (void)db.exec("ROLLBACK");
        if (Outcome<void> forgotten = forgetIndexes(db); !forgotten)
            return forgotten;
        if (Outcome<void> begun = db.exec("BEGIN IMMEDIATE"); !begun)
            return begun;
    }
    Outcome<void> made = createIndexes(db);
    if (made)
        made = db.exec("COMMIT");
    if (!made)
        (void)db.exec("ROLLBACK");
    return made;
}

} // namespace rt::files
