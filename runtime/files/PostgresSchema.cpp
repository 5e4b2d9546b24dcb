/*
 * Ties a file's declaration to its PostgreSQL table: it builds the names, key terms and
 * definitions in SQL, compares an existing table with them, and makes the table or its indexes
 * anew. A check goes through the table, the indexes and the role's rights, and stops at the first
 * failure. checkTable has to run before index definitions are compared, since it finds the table's
 * oid and sets schema_, which those definitions contain. The key terms also go into the driver's
 * queries, so a change to them must be made in expectedIndexDef as well, and existing indexes then
 * need rebuilding.
 */
#include "files/PostgresSchema.h"

#include "files/Postgres.h"
#include "files/Sqlite.h"

namespace rt::files {

namespace {
// translate() pairs the two alphabets by position, so they must keep the same length and order.
// Together they do in SQL what lowerAscii does in the program.
constexpr char Upper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char Lower[] = "abcdefghijklmnopqrstuvwxyz";
// The program's record of its tables' layouts, one row a table, in the tables' schema.
constexpr char Layouts[] = "zavodemo_layouts";

// What a relation of another kind is, for the message that refuses it.
std::string kindOf(char relkind)
{
    // Ordinary tables, kind 'r', are accepted by checkTable before this is asked, so the default
    // covers what remains, such as an index.
    switch (relkind) {
    case 'p': return "a partitioned table";
    case 'v': return "a view";
    case 'm': return "a materialized view";
    case 'f': return "a foreign table";
    case 'S': return "a sequence";
    default: return "not a table";
    }
}

// Runs `steps` in a transaction of their own: committed when they all succeed, rolled back
// with the first failure's error otherwise.
template <typename Steps>
Outcome<void> transactionally(PgConnection& c, Steps&& steps)
{
    // PostgreSQL answers a BEGIN inside a transaction with just a warning, and the COMMIT below
    // would then end the caller's transaction. Hence any state but None is refused, one that has
    // failed included.
    if (c.transaction() != TransactionState::None)
        return Error(Error::TransactionActive);
    if (Outcome<void> begun = c.exec("BEGIN"); !begun)
        return begun;
    Outcome<void> result = steps();
    if (result)
        result = c.exec("COMMIT");
    // This also follows a COMMIT that failed. The rollback's own outcome is dropped so that the
    // caller gets the first error.
    if (!result)
        (void)c.exec("ROLLBACK");
    return result;
}
} // namespace

// Changes A to Z and nothing else, whatever the locale: the bytes of a UTF-8 letter such as "É"
// stay as they are. Table names, column names and key values all pass through it, so a wider
// folding would no longer match the indexes.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

PgSchema::PgSchema(const FileDecl& decl) : decl_(decl), table_(lowerAscii(decl.name))
{
    // The id comes first and the fields follow in declared order. PgFile::readRow takes its values
    // by position and depends on this.
    selectList_ = "id";
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        selectList_ += ", " + column(int(f));
}

// Fields count from 1. Any other number, 0 included, makes at() throw std::out_of_range.
std::string PgSchema::column(int field) const { return quoted(lowerAscii(decl_.fields.at(field - 1).name)); }

// Text is folded to lower case and compared by bytes through COLLATE "C", so the order does not
// depend on the database's locale. The index and the queries both take the expression from here,
// because the server uses an expression index just for a query with the same expression.
std::string PgSchema::keyTerm(int field) const
{
    if (decl_.fields.at(field - 1).type != FieldType::Text)
        return column(field);
    return "(translate(" + column(field) + ", '" + Upper + "', '" + Lower + "') COLLATE \"C\")";
}

// The closing id makes the order total: records with equal keys have a fixed place among each
// other, and a seek can go on between them. Key 0 gives the id alone.
std::vector<std::string> PgSchema::keyTerms(int key) const
{
    std::vector<std::string> terms;
    if (key > 0)
        for (int field : decl_.keys.at(key - 1).components)
            terms.push_back(keyTerm(field));
    terms.push_back("id");
    return terms;
}

// The index is not unique, so equal keys are stored. As there is no IF NOT EXISTS, an index of
// that name must have been dropped before.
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
    // The server prints the definition in its own spelling: with the schema and the access method,
    // ::text after the literals, and no parentheses round the term. The comparison is by whole
    // text, so a change in keyTerm has to be repeated here. schema_ must have been set by
    // checkTable.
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
    // If declaredRecordSize() is 34, a file Customer with a number No of width 4 and a text Name
    // of width 30 gives "Customer;34;No:I:0:4;Name:T:4:30". The recorded text is compared as a
    // whole, so altering this format would make the tables already recorded fail the check.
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
    // GENERATED ALWAYS makes the server number the rows and refuse an id given in a plain INSERT.
    // checkTable looks for this, and for NOT NULL on the fields.
    std::string sql = "CREATE TABLE " + quoted(table_) + " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        sql += ", " + column(int(f)) + (decl_.fields[f - 1].type == FieldType::Text ? " text" : " smallint") + " NOT NULL";
    return sql + ")";
}

// ---- checks

Outcome<void> PgSchema::check(PgConnection& c, bool readOnly)
{
    const Outcome<std::string> oid = checkTable(c);
    if (!oid)
        return oid.error();
    if (Outcome<void> keys = checkIndexes(c, *oid); !keys)
        return keys;
    return checkRights(c, readOnly);
}

Outcome<std::string> PgSchema::checkTable(PgConnection& c)
{
    Outcome<PgResult> r = c.run("layout", "SELECT c.oid, coalesce(obj_description(c.oid, 'pg_class'), ''), n.nspname, "
                                          "c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE c.oid = to_regclass($1)",
                                {quoted(table_)});
    if (!r)
        return r.error();
    PGresult* table = r->get();
    // to_regclass gives NULL for an unknown name where a cast to regclass would raise an error, so
    // a table that does not exist shows up as no row.
    if (PQntuples(table) == 0)
        return Error(Error::FileNotFound);
    const std::string oid = PQgetvalue(table, 0, 0);
    schema_ = PQgetvalue(table, 0, 2);
    if (const char kind = PQgetvalue(table, 0, 3)[0]; kind != 'r')
        return Error::driver(table_ + " is " + kindOf(kind) + ", which the program cannot use", "42809");
    // The layout the program recorded; a table made before it kept its layout as the table's
    // comment, which is recorded now.
    const Outcome<std::optional<std::string>> recorded = recordedLayout(c);
    if (!recorded)
        return recorded.error();
    // The recorded layout decides when there is one; the table's comment is looked at only in its
    // absence. A record that differs is not made good by a comment that agrees.
    bool described = *recorded ? **recorded == layoutDescriptor() : layoutDescriptor() == PQgetvalue(table, 0, 1);
    if (described && !*recorded)
        (void)recordLayout(c); // a role that may not record it still uses the table
    Outcome<PgResult> found = c.run("columns",
                                    "SELECT attname, format_type(atttypid, atttypmod), attidentity, attnotnull "
                                    "FROM pg_attribute WHERE attrelid = $1::oid AND attnum > 0 AND NOT attisdropped "
                                    "ORDER BY attnum",
                                    {oid});
    if (!found)
        return found.error();
    PGresult* cols = found->get();
    // One column more than the fields, for the id. A column added to the table by hand therefore
    // makes the check fail, even if it stands last.
    bool same = described && PQntuples(cols) == int(decl_.fields.size()) + 1;
    for (int i = 0; same && i < PQntuples(cols); ++i) {
        // Column 0 must be the id, an identity of the GENERATED ALWAYS kind ("a"); column i after
        // it is field i - 1. The type is compared as the server prints it, so "character
        // varying(30)" does not pass for text.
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

Outcome<std::optional<std::string>> PgSchema::recordedLayout(PgConnection& c)
{
    // Selecting from a table that does not exist would be an error, and would spoil the
    // transaction rebuildIndexes runs this in. So its presence is asked first, and both no table
    // and no row for this file come back as a success without a value.
    Outcome<PgResult> present = c.run("layouts", "SELECT to_regclass($1) IS NOT NULL", {quoted(Layouts)});
    if (!present)
        return present.error();
    if (std::string(PQgetvalue(present->get(), 0, 0)) != "t")
        return std::optional<std::string>();
    Outcome<PgResult> r = c.run("recorded", std::string("SELECT layout FROM ") + quoted(Layouts) + " WHERE file = $1",
                                {table_});
    if (!r)
        return r.error();
    if (PQntuples(r->get()) == 0)
        return std::optional<std::string>();
    return std::optional<std::string>(PQgetvalue(r->get(), 0, 0));
}

Outcome<void> PgSchema::recordLayout(PgConnection& c)
{
    // Reading is granted to all roles because recordedLayout selects from this table for whichever
    // role opens the file.
    for (const std::string& sql : {"CREATE TABLE IF NOT EXISTS " + quoted(Layouts) + " (file text PRIMARY KEY, layout text NOT NULL)",
                                   "GRANT SELECT ON " + quoted(Layouts) + " TO PUBLIC"})
        if (Outcome<void> made = c.exec(sql); !made)
            return made;
    // The upsert replaces the layout of an earlier table of the same name, which would otherwise
    // be compared with the new one.
    return done(c.once("INSERT INTO " + quoted(Layouts) + " VALUES ($1, $2) ON CONFLICT (file) DO UPDATE SET layout = "
                       "excluded.layout",
                       {table_, layoutDescriptor()}));
}

// Each statement reads or writes nothing, but the server checks the role's rights on the table
// for it all the same, and says which it lacks.
Outcome<void> PgSchema::checkRights(PgConnection& c, bool readOnly) const
{
    // The update probe needs a column to name, so the declaration must have at least one field;
    // column(1) throws otherwise.
    const std::string t = quoted(table_), first = column(1);
    std::string columns;
    for (std::size_t f = 1; f <= decl_.fields.size(); ++f)
        columns += (f > 1 ? ", " : "") + column(int(f));
    std::vector<std::string> probes = {"SELECT 1 FROM " + t + " WHERE false"};
    // Opening for reading asks for SELECT alone, so a role without the right to write can still
    // open the file that way.
    if (!readOnly) {
        probes.push_back("INSERT INTO " + t + " (" + columns + ") SELECT " + columns + " FROM " + t + " WHERE false");
        probes.push_back("UPDATE " + t + " SET " + first + " = " + first + " WHERE false");
        probes.push_back("DELETE FROM " + t + " WHERE false");
    }
    for (const std::string& probe : probes)
        if (Outcome<void> allowed = c.exec(probe); !allowed)
            return allowed;
    return {};
}

// Goes by the keys declared now. An index made for a key that is no longer declared is not found
// here and is treated like an administrator's.
bool PgSchema::ownIndex(const std::string& name) const
{
    for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
        if (name == indexName(int(k)))
            return true;
    return false;
}

// The primary key and the declared key indexes, each valid and as made; else 46. Indexes of
// other names are an administrator's, and none of the program's business.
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
    bool primary = false, broken = false;
    for (int i = 0; i < PQntuples(r); ++i) {
        const std::string name = PQgetvalue(r, i, 0), def = PQgetvalue(r, i, 3);
        const bool valid = std::string(PQgetvalue(r, i, 2)) == "t";
        if (std::string(PQgetvalue(r, i, 1)) == "t") {
            // The primary key may have any name, since its own name is put into the expected text;
            // what counts is that it is valid and on the id alone.
            primary = valid && def == "CREATE UNIQUE INDEX " + name + " ON " + schema_ + "." + table_ + " USING btree (id)";
            continue;
        }
        if (!ownIndex(name))
            continue;
        bool declared = false;
        // All three must hold for the same key. An index with a declared name but another
        // definition, or one left invalid, matches none and is counted as broken below.
        for (std::size_t k = 1; k <= decl_.keys.size(); ++k)
            declared = declared || (valid && name == indexName(int(k)) && def == expectedIndexDef(int(k)));
        declared ? ++matching : broken = true;
    }
    // The count catches an index that does not exist: with three keys declared and two found as
    // made, nothing is broken, yet matching is 2 and the check fails.
    if (!primary || broken || matching != decl_.keys.size())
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

Outcome<void> PgSchema::create(PgConnection& c)
{
    // PostgreSQL's table and index statements are transactional, so the table, its comment, its
    // indexes and its layout record appear together or not at all. The advisory lock lasts until
    // this transaction ends, so a waiting station goes on after the commit.
    return transactionally(c, [&]() -> Outcome<void> {
        // One station at a time makes the tables of a schema; the others then find them made.
        if (Outcome<void> locked = done(c.once("SELECT pg_advisory_xact_lock(hashtext('zavodemo tables of ' || "
                                               "current_schema()))",
                                               {}));
            !locked)
            return locked;
        // Read from the catalogue itself: the name lookups' cache may not yet know of a table
        // another station made while this one waited for the lock.
        Outcome<PgResult> there = c.run("there",
                                        "SELECT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = "
                                        "c.relnamespace WHERE c.relname = $1 AND n.nspname = current_schema())",
                                        {table_});
        if (!there)
            return there.error();
        // A table made meanwhile is a success, not a conflict. Its layout is not compared here;
        // check does that.
        if (std::string(PQgetvalue(there->get(), 0, 0)) == "t")
            return {};
        // The comment tells older stations the layout too.
        for (const std::string& sql : {createTableSql(), "COMMENT ON TABLE " + quoted(table_) + " IS '" + layoutDescriptor() + "'"})
            if (Outcome<void> made = c.exec(sql); !made)
                return made;
        if (Outcome<void> keyed = createIndexes(c); !keyed)
            return keyed;
        // Here a failure to record the layout undoes the whole creation, whereas checkTable goes
        // on without the record.
        return recordLayout(c);
    });
}

Outcome<void> PgSchema::rebuildIndexes(PgConnection& c)
{
    return transactionally(c, [&]() -> Outcome<void> {
        // The columns are verified before an index is touched, and schema_ is set for the
        // definition compared below.
        const Outcome<std::string> oid = checkTable(c);
        if (!oid)
            return oid.error();
        Outcome<PgResult> found = c.run("ownindexes",
                                        "SELECT ic.relname, i.indisprimary, i.indisvalid AND i.indisready, "
                                        "pg_get_indexdef(i.indexrelid) FROM pg_index i "
                                        "JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = $1::oid",
                                        {*oid});
        if (!found)
            return found.error();
        // r belongs to found, which must stay alive through the loop while other statements run on
        // the connection.
        PGresult* r = found->get();
        bool keyed = false;
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::string name = PQgetvalue(r, i, 0);
            const bool primary = std::string(PQgetvalue(r, i, 1)) == "t";
            const bool sound = std::string(PQgetvalue(r, i, 2)) == "t" &&
                               std::string(PQgetvalue(r, i, 3)) ==
                                   "CREATE UNIQUE INDEX " + name + " ON " + schema_ + "." + table_ + " USING btree (id)";
            // A primary key that is valid and as made is kept, which saves building it again. The
            // declared key indexes are dropped even if they are sound.
            if (primary && sound) {
                keyed = true;
                continue;
            }
            if (!primary && !ownIndex(name))
                continue; // an administrator's
            // An index that backs a primary key cannot be dropped by DROP INDEX; the constraint
            // has to go, and it bears the index's name.
            if (Outcome<void> dropped = c.exec(primary ? "ALTER TABLE " + quoted(table_) + " DROP CONSTRAINT " + quoted(name)
                                                       : "DROP INDEX " + quoted(name));
                !dropped)
                return dropped;
        }
        if (!keyed)
            if (Outcome<void> made = c.exec("ALTER TABLE " + quoted(table_) + " ADD PRIMARY KEY (id)"); !made)
                return made;
        // The names are free by now, as the loop dropped the indexes that bore them. If building
        // one fails, the rollback brings back those that were dropped.
        return createIndexes(c);
    });
}

} // namespace rt::files
