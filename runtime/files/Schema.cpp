#include "Schema.h"

#include "core/Errors.h"

namespace rt::files {

namespace {
// Reads the single text that `sql` selects; false with `found` false when there is no row.
bool selectText(Connection& db, const std::string& sql, const std::string& parameter, std::string& value,
                bool& found)
{
    Statement s(db.handle(), sql);
    if (!s.ok())
        return false;
    if (!parameter.empty())
        s.bind(1, parameter);
    const int rc = s.step();
    found = rc == SQLITE_ROW;
    if (found)
        value = std::string(s.columnText(0));
    else if (rc != SQLITE_DONE) {
        reportSqliteError(db.handle());
        return false;
    }
    return true;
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
    Statement s(db.handle(), "SELECT name FROM sqlite_master WHERE type = ?1 AND sql IS NOT NULL "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!s.ok())
        return names;
    s.bind(1, std::string_view(type));
    while (s.step() == SQLITE_ROW)
        names.emplace_back(s.columnText(0));
    return names;
}

int Schema::check(Connection& db) const
{
    for (auto step : {&Schema::checkLayout, &Schema::checkIndexes, &Schema::probeKeys}) {
        if (const int code = (this->*step)(db); code != 0)
            return code;
    }
    return 0;
}

int Schema::checkLayout(Connection& db) const
{
    std::string stored;
    bool found = false;
    if (!selectText(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", RecordsTable, stored,
                    found))
        return errorCode(); // not a database at all: SQLite's own words say it best
    if (!found || stored != createTableSql()) {
        setError(Error::InvalidRecordDeclaration);
        return Error::InvalidRecordDeclaration;
    }
    if (!selectText(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", LayoutTable, stored,
                    found))
        return errorCode();
    if (found && !selectText(db, std::string("SELECT descriptor FROM ") + LayoutTable, "", stored, found))
        return errorCode();
    if (!found || stored != descriptor_) {
        setError(Error::InvalidRecordDeclaration);
        return Error::InvalidRecordDeclaration;
    }
    clearError();
    return 0;
}

int Schema::checkIndexes(Connection& db) const
{
    Statement s(db.handle(), "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                             "AND sql IS NOT NULL");
    if (!s.ok())
        return errorCode();
    s.bind(1, std::string_view(RecordsTable));
    std::size_t matching = 0;
    bool foreign = false;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        const std::string name(s.columnText(0));
        const std::string sql(s.columnText(1));
        bool declared = false;
        for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
            if (name == indexName(int(k)) && sql == createIndexSql(int(k)))
                declared = true;
        declared ? ++matching : foreign = true;
    }
    if (rc != SQLITE_DONE) {
        reportSqliteError(db.handle());
        return errorCode();
    }
    if (foreign || matching != decl_.keys.size()) {
        setError(Error::KeysInvalid);
        return Error::KeysInvalid;
    }
    clearError();
    return 0;
}

// The records and each key are read at both ends, a few pages whatever the file's size: that
// finds a damaged root or edge of the table or an index. Damage elsewhere is found when a read
// reaches it (error 46 then).
int Schema::probeKeys(Connection& db) const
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
        Statement s(db.handle(), sql);
        const int rc = s.ok() ? s.step() : s.prepareCode();
        if (isCorruption(s.ok() ? rc : sqlite3_extended_errcode(db.handle()))) {
            setError(Error::KeysInvalid);
            return Error::KeysInvalid;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (s.ok())
                reportSqliteError(db.handle());
            return errorCode();
        }
    }
    clearError();
    return 0;
}

bool Schema::recreate(Connection& db) const
{
    if (!db.exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (const char* type : {"index", "table"})
        for (const std::string& name : storedObjects(db, type))
            ok = ok && db.exec(std::string("DROP ") + (type[0] == 'i' ? "INDEX " : "TABLE ") + quoted(name));
    ok = ok && db.exec(createTableSql()) && db.exec(createLayoutSql());
    if (ok) {
        Statement insert(db.handle(), std::string("INSERT INTO ") + LayoutTable + "(descriptor) VALUES (?1)");
        ok = insert.ok();
        if (ok) {
            insert.bind(1, descriptor_);
            ok = insert.step() == SQLITE_DONE;
            if (!ok)
                reportSqliteError(db.handle());
        }
    }
    for (std::size_t k = 1; ok && k <= decl_.keys.size(); ++k)
        ok = db.exec(createIndexSql(int(k)));
    ok = ok && db.exec("COMMIT");
    if (!ok) {
        const int code = errorCode();
        const std::string text = fileError(), driverCode = fileErrorCode();
        db.exec("ROLLBACK");
        code == Error::FileSystemError ? setDriverError(text, driverCode) : setError(code);
        return false;
    }
    clearError();
    return true;
}

bool Schema::dropIndexes(Connection& db) const
{
    Statement s(db.handle(), "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                             "AND sql IS NOT NULL");
    if (!s.ok())
        return false;
    s.bind(1, std::string_view(RecordsTable));
    std::vector<std::string> names;
    while (s.step() == SQLITE_ROW)
        names.emplace_back(s.columnText(0));
    s.reset();
    for (const std::string& name : names)
        if (!db.exec("DROP INDEX " + quoted(name)))
            return false;
    return true;
}

// An index too damaged to drop (its pages cannot be walked to free them) is taken out of the
// schema by hand; VACUUM then rewrites the file from the table alone, leaving no stray pages.
bool Schema::forgetIndexes(Connection& db) const
{
    if (!db.exec("PRAGMA writable_schema = ON"))
        return false;
    bool ok = db.exec("BEGIN IMMEDIATE");
    if (ok) {
        Statement del(db.handle(), "DELETE FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1");
        ok = del.ok();
        if (ok) {
            del.bind(1, std::string_view(RecordsTable));
            ok = del.step() == SQLITE_DONE;
            if (!ok)
                reportSqliteError(db.handle());
        }
        ok = ok && db.exec("COMMIT");
        if (!ok)
            db.exec("ROLLBACK");
    }
    db.exec("PRAGMA writable_schema = RESET");
    return ok && db.exec("VACUUM");
}

bool Schema::rebuildIndexes(Connection& db) const
{
    if (checkLayout(db) != 0)
        return false;
    if (!db.exec("BEGIN IMMEDIATE"))
        return false;
    if (!dropIndexes(db)) {
        db.exec("ROLLBACK");
        if (!forgetIndexes(db) || !db.exec("BEGIN IMMEDIATE"))
            return false;
    }
    bool ok = true;
    for (std::size_t k = 1; ok && k <= decl_.keys.size(); ++k)
        ok = db.exec(createIndexSql(int(k)));
    ok = ok && db.exec("COMMIT");
    if (!ok) {
        const std::string text = fileError(), driverCode = fileErrorCode();
        db.exec("ROLLBACK");
        setDriverError(text, driverCode);
        return false;
    }
    clearError();
    return true;
}

} // namespace rt::files
