#pragma once

#include "db/Engine.h"
#include "db/Row.h"

#include <QByteArray>
#include <QHash>
#include <QSqlError>
#include <QVariantList>

class QSqlDatabase;
struct sqlite3_stmt;

namespace db {

// Reads run on the engine's own client library, in the Qt driver's session (its transaction
// included), their rows taken straight off the engine's result: for long results, where Qt's
// drivers spend more on each row and value than the engine does (its SQLite driver has SQLite
// convert every text to UTF-16; its PostgreSQL driver fetches a forward-only result one row at
// a time, a result each).
// Promises:
// - available() is true for an open SQLite or PostgreSQL connection whose driver hands out its
//   handle;
// - a text is prepared once per open session and kept: an sqlite3 statement on the connection's
//   handle, a named statement of PostgreSQL's session; at most `capacity` are kept, and the
//   server's copies go with those let go;
// - the reader is given the rows one by one, each value read off the engine's result when asked
//   for, and the values are those Qt's driver gives: SQLite's integers as qlonglong, reals as double, texts
//   (read as UTF-8) as QString, blobs as QByteArray, NULL as a null QString; PostgreSQL's by the
//   column's type, integers (a bigint unsigned unless negative), bool and floating point as numbers, bytea as
//   bytes, the rest as QString (a date or time too: its text), NULL as a null value of that type;
//   PostgreSQL's rows come as one result;
// - the values are bound as Qt's drivers bind them; on PostgreSQL the server infers their types
//   from the statement, as it does for the Qt driver's statements;
// - a failure fills `error` as the driver would: the engine's message and code (SQLite's extended
//   code, PostgreSQL's SQLSTATE; none when the connection is gone);
// - a kept PostgreSQL statement that the server refuses because its tables changed shape is let
//   go; outside a transaction it is prepared again and run once more (nothing of it had run).
// The statements belong to the session: the owner lets go of them before it closes or reopens
// the connection, and after a schema change.
class NativeStatements final
{
public:
    explicit NativeStatements(Engine engine, qsizetype capacity = 16) : m_engine(engine), m_capacity(capacity)
    {}
    ~NativeStatements();
    NativeStatements(const NativeStatements&) = delete;
    NativeStatements& operator=(const NativeStatements&) = delete;

    static bool available(QSqlDatabase& database, Engine engine);
    // Runs `text` ('?' placeholders) with `params` and gives `reader` its rows.
    bool run(QSqlDatabase& database, const QString& text, const QVariantList& params, bool inTransaction,
             RowReader& reader, QSqlError& error);

    enum class Session
    {
        Open, // the server still holds the statements: its copies are freed where it can take that
        Gone  // the session ended or is being dropped: nothing is sent to the server
    };
    void clear(QSqlDatabase& database, Session session);
    qsizetype size() const { return m_kept.size(); }

private:
    struct Kept
    {
        sqlite3_stmt* sqlite = nullptr;
        QByteArray name; // PostgreSQL's name of the statement
    };
    bool prepare(QSqlDatabase& database, const QString& text, Kept& kept, QSqlError& error);
    bool runKept(QSqlDatabase& database, const Kept& kept, const QVariantList& params, RowReader& reader,
                 QSqlError& error);
    void release(QSqlDatabase& database, const Kept& kept, Session session);

    Engine m_engine;
    qsizetype m_capacity;
    QHash<QString, Kept> m_kept;
    quint64 m_named = 0; // PostgreSQL's statements are named by their number in the session
};

} // namespace db
