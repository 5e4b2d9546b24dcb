#include "files/PostgresSchema.h"

#include "files/Postgres.h"
#include "files/Sqlite.h"

namespace rt::files {

namespace {
constexpr char Upper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char Lower[] = "abcdefghijklmnopqrstuvwxyz";

// Runs `steps` in a transaction of their own: committed when they all succeed, rolled back
// with the first failure's error otherwise.
template <typename Steps>
Outcome<void> transactionally(PgConnection& c, Steps&& steps)
{
    if (c.transaction() != TransactionState::None)
        return Error(Error::TransactionActive);
    if (Outcome<void> begun = c.exec("BEGIN"); !begun)
        return begun;
    Outcome<void> result = steps();
    if (result)
        result = c.exec("COMMIT");
    if (!result)
        (void)c.exec("ROLLBACK");
    return result;
}
} // namespace

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

PgSchema::PgSchema(const FileDecl& decl) : decl_(decl), table_(lowerAscii(decl.name))
{
    selectList_ = "id";
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        selectList_ += ", " + column(int(f));
}

std::string PgSchema::column(int field) const { return quoted(lowerAscii(decl_.fields.at(field - 1).name)); }

std::string PgSchema::keyTerm(int field) const
{
    if (decl_.fields.at(field - 1).type != FieldType::Text)
        return column(field);
    return "(translate(" + column(field) + ", '" + Upper + "', '" + Lower + "') COLLATE \"C\")";
}

std::vector<std::string> PgSchema::keyTerms(int key) const
{
    std::vector<std::string> terms;
    if (key > 0)
        for (int field : decl_.keys.at(key - 1).components)
            terms.push_back(keyTerm(field));
    terms.push_back("id");
    return terms;
}

std::string PgSchema::createIndexSql(int key) const
{
    std::string list;
    for (const std::string& t : keyTerms(key))
        list += (list.empty() ? "" : ", ") + t;
    return "CREATE INDEX " + quoted(indexName(key)) + " ON " + quoted(table_) + " (" + list + ")";
}

// How the server shows the index createIndexSql makes (pg_get_indexdef).
std::string PgSchema::expectedIndexDef(int key) const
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
std::string PgSchema::layoutDescriptor() const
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

std::string PgSchema::createTableSql() const
{
    std::string sql = "CREATE TABLE " + quoted(table_) + " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        sql += ", " + column(int(f)) + (decl_.fields[f - 1].type == FieldType::Text ? " text" : " smallint") + " NOT NULL";
    return sql + ")";
}

// ---- checks

Outcome<void> PgSchema::check(PgConnection& c)
{
    const Outcome<std::string> oid = checkTable(c);
    if (!oid)
        return oid.error();
    return checkIndexes(c, *oid);
}

Outcome<std::string> PgSchema::checkTable(PgConnection& c)
{
    Outcome<PgResult> r = c.run("layout", "SELECT c.oid, coalesce(obj_description(c.oid, 'pg_class'), ''), n.nspname "
                                          "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE c.oid = to_regclass($1) AND c.relkind = 'r'",
                                {quoted(table_)});
    if (!r)
        return r.error();
    PGresult* table = r->get();
    if (PQntuples(table) == 0)
        return Error(Error::FileNotFound);
    const std::string oid = PQgetvalue(table, 0, 0);
    schema_ = PQgetvalue(table, 0, 2);
    const bool described = layoutDescriptor() == PQgetvalue(table, 0, 1);
    Outcome<PgResult> found = c.run("columns",
                                    "SELECT attname, format_type(atttypid, atttypmod), attidentity, attnotnull "
                                    "FROM pg_attribute WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped "
                                    "ORDER BY attnum",
                                    {oid});
    if (!found)
        return found.error();
    PGresult* cols = found->get();
    bool same = described && PQntuples(cols) == int(decl_.fields.size()) + 1;
    for (int i = 0; same && i < PQntuples(cols); ++i) {
        const std::string name = PQgetvalue(cols, i, 0), type = PQgetvalue(cols, i, 1);
        if (i == 0) {
            same = name == "id" && type == "bigint" && std::string(PQgetvalue(cols, i, 2)) == "a";
        } else {
            const FieldDecl& f = decl_.fields[std::size_t(i - 1)];
            same = name == lowerAscii(f.name) && type == (f.type == FieldType::Text ? "text" : "smallint") &&
                   std::string(PQgetvalue(cols, i, 3)) == "t";
        }
    }
    if (!same)
        return Error(Error::InvalidRecordDeclaration);
    return oid;
}

// The primary key and exactly the declared key indexes, each valid; else 46.
Outcome<void> PgSchema::checkIndexes(PgConnection& c, const std::string& oid) const
{
    Outcome<PgResult> found = c.run("indexes",
                                    "SELECT ic.relname, i.indisprimary, i.indisvalid AND i.indisready, "
                                    "pg_get_indexdef(i.indexrelid) FROM pg_index i "
                                    "JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = $1::oid",
                                    {oid});
    if (!found)
        return found.error();
    PGresult* r = found->get();
    std::size_t matching = 0;
    bool primary = false, foreign = false;
    for (int i = 0; i < PQntuples(r); ++i) {
        const std::string name = PQgetvalue(r, i, 0), def = PQgetvalue(r, i, 3);
        const bool valid = std::string(PQgetvalue(r, i, 2)) == "t";
        if (std::string(PQgetvalue(r, i, 1)) == "t") {
            primary = valid && def == "CREATE UNIQUE INDEX " + name + " ON " + schema_ + "." + table_ + " USING btree (id)";
            continue;
        }
        bool declared = false;
        for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
            declared = declared || (valid && name == indexName(int(k)) && def == expectedIndexDef(int(k)));
        declared ? ++matching : foreign = true;
    }
    if (!primary || foreign || matching != decl_.keys.size())
        return Error(Error::KeysInvalid);
    return {};
}

// ---- making and rebuilding

Outcome<void> PgSchema::createIndexes(PgConnection& c) const
{
    for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
        if (Outcome<void> made = c.exec(createIndexSql(int(k))); !made)
            return made;
    return {};
}

Outcome<void> PgSchema::recreate(PgConnection& c)
{
    return transactionally(c, [&]() -> Outcome<void> {
        for (const std::string& sql : {"DROP TABLE IF EXISTS " + quoted(table_), createTableSql(),
                                       "COMMENT ON TABLE " + quoted(table_) + " IS '" + layoutDescriptor() + "'"})
            if (Outcome<void> done = c.exec(sql); !done)
                return done;
        return createIndexes(c);
    });
}

Outcome<void> PgSchema::rebuildIndexes(PgConnection& c)
{
    return transactionally(c, [&]() -> Outcome<void> {
        const Outcome<std::string> oid = checkTable(c);
        if (!oid)
            return oid.error();
        Outcome<PgResult> found = c.run("ownindexes",
                                        "SELECT ic.relname, i.indisprimary FROM pg_index i "
                                        "JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = $1::oid",
                                        {*oid});
        if (!found)
            return found.error();
        PGresult* r = found->get();
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::string name = quoted(PQgetvalue(r, i, 0));
            const bool primary = std::string(PQgetvalue(r, i, 1)) == "t";
            if (Outcome<void> dropped =
                    c.exec(primary ? "ALTER TABLE " + quoted(table_) + " DROP CONSTRAINT " + name : "DROP INDEX " + name);
                !dropped)
                return dropped;
        }
        if (Outcome<void> keyed = c.exec("ALTER TABLE " + quoted(table_) + " ADD PRIMARY KEY (id)"); !keyed)
            return keyed;
        return createIndexes(c);
    });
}

} // namespace rt::files
