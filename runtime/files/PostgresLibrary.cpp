/*
 * Defines the libpq functions the program calls as forwarders to the real ones, which live in a
 * shared library opened at run time. A call goes from the forwarder to original, which finds the
 * address by the function's name the first time and keeps it from then on. postgresLibraryLoaded
 * is the step that can report a library that will not open; the forwarders call straight through
 * the address and have no way to, so it comes first.
 */
#include "files/PostgresLibrary.h"

#include <libpq-fe.h>

#include <type_traits>

#include "core/LateLibrary.h"

namespace rt::files {

namespace {
LateLibrary& library()
{
    // Made on first use and shared by the loading and the lookups. The versioned name stands first
    // because it is the one a plain installation has; the other usually comes with the development
    // package.
    static LateLibrary libpq({"libpq.so.5", "libpq.so"});
    return libpq;
}

// The library's own definition of `Function`, looked up on its first call.
template <auto Function>
auto original(const char* name)
{
    // The function is a template argument, so each one has its own static address, and the lookup
    // runs once even when threads arrive together.
    static auto* address = library().function<std::remove_pointer_t<decltype(Function)>>(name);
    return address;
}
} // namespace

bool postgresLibraryLoaded(std::string& problem) { return library().load(problem); }

} // namespace rt::files

using rt::files::original;

// Each has libpq-fe.h's own declaration, so the compiler checks that the forwarder matches it.
#define ZAVO_FORWARD(name) original<&::name>(#name)

extern "C" {
// C linkage and libpq's own names let other code include libpq-fe.h and link without the library.
// Another libpq function needs its forwarder here before it can be called that way.
PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expandDbname)
{
    return ZAVO_FORWARD(PQconnectdbParams)(keywords, values, expandDbname);
}
void PQfinish(PGconn* conn) { ZAVO_FORWARD(PQfinish)(conn); }
ConnStatusType PQstatus(const PGconn* conn) { return ZAVO_FORWARD(PQstatus)(conn); }
PGTransactionStatusType PQtransactionStatus(const PGconn* conn) { return ZAVO_FORWARD(PQtransactionStatus)(conn); }
char* PQerrorMessage(const PGconn* conn) { return ZAVO_FORWARD(PQerrorMessage)(conn); }
int PQsetClientEncoding(PGconn* conn, const char* encoding) { return ZAVO_FORWARD(PQsetClientEncoding)(conn, encoding); }
PGVerbosity PQsetErrorVerbosity(PGconn* conn, PGVerbosity verbosity)
{
    return ZAVO_FORWARD(PQsetErrorVerbosity)(conn, verbosity);
}
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg)
{
    return ZAVO_FORWARD(PQsetNoticeProcessor)(conn, proc, arg);
}
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg)
{
    return ZAVO_FORWARD(PQconninfoParse)(conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption* options) { ZAVO_FORWARD(PQconninfoFree)(options); }
// Memory that libpq allocated, such as the errmsg of PQconninfoParse, has to go back through the
// library's own function and not through the program's free.
void PQfreemem(void* ptr) { ZAVO_FORWARD(PQfreemem)(ptr); }

PGresult* PQexec(PGconn* conn, const char* query) { return ZAVO_FORWARD(PQexec)(conn, query); }
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat)
{
    return ZAVO_FORWARD(PQexecParams)(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                                      resultFormat);
}
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    return ZAVO_FORWARD(PQprepare)(conn, stmtName, query, nParams, paramTypes);
}
PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat)
{
    return ZAVO_FORWARD(PQexecPrepared)(conn, stmtName, nParams, paramValues, paramLengths, paramFormats,
                                        resultFormat);
}
PGresult* PQgetResult(PGconn* conn) { return ZAVO_FORWARD(PQgetResult)(conn); }
int PQputCopyData(PGconn* conn, const char* buffer, int nbytes) { return ZAVO_FORWARD(PQputCopyData)(conn, buffer, nbytes); }
int PQputCopyEnd(PGconn* conn, const char* errormsg) { return ZAVO_FORWARD(PQputCopyEnd)(conn, errormsg); }

ExecStatusType PQresultStatus(const PGresult* res) { return ZAVO_FORWARD(PQresultStatus)(res); }
char* PQresultErrorField(const PGresult* res, int fieldcode) { return ZAVO_FORWARD(PQresultErrorField)(res, fieldcode); }
int PQntuples(const PGresult* res) { return ZAVO_FORWARD(PQntuples)(res); }
// The pointer leads into the result and lasts until PQclear, so callers copy what they keep.
char* PQgetvalue(const PGresult* res, int tupNum, int fieldNum) { return ZAVO_FORWARD(PQgetvalue)(res, tupNum, fieldNum); }
int PQgetisnull(const PGresult* res, int tupNum, int fieldNum) { return ZAVO_FORWARD(PQgetisnull)(res, tupNum, fieldNum); }
char* PQcmdStatus(PGresult* res) { return ZAVO_FORWARD(PQcmdStatus)(res); }
char* PQcmdTuples(PGresult* res) { return ZAVO_FORWARD(PQcmdTuples)(res); }
void PQclear(PGresult* res) { ZAVO_FORWARD(PQclear)(res); }
}
