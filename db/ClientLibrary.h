#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QVariant>

struct pg_conn;
struct pg_result;

namespace db {

// What the statements run on the engines' own client libraries (sqlite3, libpq) share.

// PostgreSQL's type numbers (pg_type.oid) of the columns read off its results.
enum PostgresType : unsigned int
{
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    TextOid = 25,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    NumericOid = 1700,
    BpcharOid = 1042,
    VarcharOid = 1043,
    VoidOid = 2278,
};

// NULL as Qt's drivers take a bound value: an empty variant, or a null text, byte array, date or time.
bool isSqlNull(const QVariant& value);
// A bound value in libpq's text form; bytes as they are.
QByteArray postgresText(const QVariant& value);
// A failure as Qt's drivers report one: the engine's message and code; `code` empty when the
// engine gave none (a connection that is gone).
QSqlError clientFailure(const QString& message, const QString& code);
// libpq's failure of a statement: the result's message and SQLSTATE, or the connection's message
// where there is no result.
QSqlError postgresFailure(pg_conn* connection, const pg_result* result);

} // namespace db
