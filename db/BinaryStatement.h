#pragma once

#include "db/RecordSet.h"

#include <QByteArray>
#include <QSqlError>
#include <QVariantList>

class QSqlDatabase;

namespace db {

// PostgreSQL statements whose bytes travel in libpq's binary format, on the Qt driver's own
// session (its transaction included). Qt's driver writes a QByteArray into the statement's text
// as a hex literal twice its size, which the client builds and the server lexes and copies:
// tens of milliseconds for one drawing, where the bytes themselves take a few.
// Promises:
// - available() is true for an open PostgreSQL connection whose driver hands out its PGconn;
// - run() sends each QByteArray value as a binary bytea parameter and every other value as
//   text, in one round trip; '?' placeholders outside quotes become $1, $2, ...;
// - the rows come back in binary: bytea as its bytes; text, integers, bool and floating point
//   as values; a column of another type fails the statement (nothing else is read this way);
// - a statement that answers rows counts them as its rows affected, as Connection does;
// - a failure fills `error` as the driver would: the server's message and SQLSTATE, no code
//   when the connection is gone (Connection then asks whether it is).
class BinaryStatement final
{
public:
    static bool available(QSqlDatabase& database);
    static bool run(QSqlDatabase& database, const QString& text, const QVariantList& params, RecordSet& rows,
                    int& affected, QSqlError& error);
    // The text with its '?' placeholders numbered as PostgreSQL's own ($n).
    static QByteArray numbered(const QString& text);
};

} // namespace db
