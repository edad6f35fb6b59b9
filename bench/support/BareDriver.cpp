/*
 * Runs the program's statements over the engines' own client libraries, without the program's
 * database layer. SqliteHospital attaches four files to an in-memory sqlite3 database and
 * finalises its prepared statements when it is destroyed. PostgresServer wraps one libpq
 * connection, and Session picks one of the two by the profile's engine. Session::prepare rewrites
 * a statement for the engine and numbers it: for SQLite the number indexes the stored
 * sqlite3_stmt, for PostgreSQL it names the server-side statement "floor_N". run binds text
 * values, reads every value of every row and returns the sum of their byte lengths. Engine errors
 * are thrown as Failure carrying the engine's message.
 */
#include "bench/support/BareDriver.h"

#include "db/BinaryStatement.h"
#include "db/Dialect.h"

#include <QDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace bare {
namespace {

void checkSqlite(sqlite3* db, int code)
{
    // Step results also pass through here, so DONE and ROW count as success alongside OK.
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw Failure(sqlite3_errmsg(db));
}

} // namespace

SqliteHospital::SqliteHospital(const QString& dir)
{
    // sqlite3_open sets the handle even when it fails, so the error message can still be read from
    // it.
    checkSqlite(m_db, sqlite3_open(":memory:", &m_db));
    exec("PRAGMA temp_store = MEMORY");
    for (const char* schema : {"Station", "Patient_Data", "Build_File", "Medicare"}) {
        // The schema name is lowercased for the file: "Patient_Data" opens "patient_data.db" in
        // the folder.
        const QByteArray file = QDir(dir).filePath(QString::fromLatin1(schema).toLower() + u".db"_s).toUtf8();
        sqlite3_stmt* attach = nullptr;
        checkSqlite(m_db, sqlite3_prepare_v2(m_db, (QByteArray("ATTACH DATABASE ? AS ") + schema).constData(),
                                             -1, &attach, nullptr));
        // SQLITE_STATIC is enough here, because `file` outlives the step.
        sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_STATIC);
        // The step's code is kept and the statement finalised before the check, so a failed attach
        // does not leave the statement open.
        const int attached = sqlite3_step(attach);
        sqlite3_finalize(attach);
        checkSqlite(m_db, attached);
        exec(QByteArray("PRAGMA ") + schema + ".journal_mode = WAL");
        exec(QByteArray("PRAGMA ") + schema + ".synchronous = FULL");
    }
    // A connection-wide wait of up to 5000 ms on a locked file before SQLITE_BUSY is returned.
    exec("PRAGMA busy_timeout = 5000");
}

SqliteHospital::~SqliteHospital()
{
    // Statements are finalised before the close, because sqlite3_close refuses to close a
    // connection that still has unfinalised statements.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void SqliteHospital::exec(const QByteArray& sql)
{
    checkSqlite(m_db, sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr));
}

sqlite3_stmt* SqliteHospital::prepare(const QByteArray& sql)
{
    sqlite3_stmt* statement = nullptr;
    checkSqlite(m_db,
                sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr));
    m_statements << statement;
    return statement;
}

void SqliteHospital::run(sqlite3_stmt* statement, void (*row)(sqlite3_stmt*, void*), void* context)
{
    int code = SQLITE_ROW;
    // With a null `row`, the rows are stepped through but not read.
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        if (row)
            row(statement, context);
    // The reset comes before the check, so the statement can be run again even after an error. The
    // code checked is the one that ended the loop.
    sqlite3_reset(statement);
    checkSqlite(m_db, code);
}

PostgresServer::PostgresServer(const db::Profile& profile)
{
    const QByteArray host = profile.host.toUtf8();
    // A port of 0 or less is left out, so libpq uses its default.
    const QByteArray port = profile.port > 0 ? QByteArray::number(profile.port) : QByteArray();
    const QByteArray database = profile.database.toUtf8();
    const QByteArray user = profile.user.toUtf8();
    const QByteArray password = profile.password.toUtf8();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    // Empty settings are left out, leaving them to libpq's defaults. The byte arrays live until
    // after the connect, so the pointers stay valid.
    const auto add = [&](const char* key, const QByteArray& value) {
        if (!value.isEmpty()) {
            keys.push_back(key);
            values.push_back(value.constData());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("password", password);
    // PQconnectdbParams needs a null key and value to end its lists.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // With expand_dbname set to 0, dbname is taken as a name, not parsed as a connection string.
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw Failure(PQerrorMessage(m_conn));
}

PostgresServer::~PostgresServer()
{
    PQfinish(m_conn);
}

void PostgresServer::exec(const char* sql)
{
    PGresult* result = PQexec(m_conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    if (!ok)
        throw Failure(PQerrorMessage(m_conn));
}

void PostgresServer::prepare(const char* name, const QByteArray& sql)
{
    // Parameter types are not given, so the server infers them.
    PGresult* result = PQprepare(m_conn, name, sql.constData(), 0, nullptr);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!ok)
        throw Failure(PQerrorMessage(m_conn));
}

QList<QByteArray> texts(const QVariantList& values)
{
    QList<QByteArray> out;
    out.reserve(values.size());
    for (const QVariant& value : values)
        out << value.toString().toUtf8();
    return out;
}

Session::Session(const db::Profile& profile) : m_engine(profile.engine)
{
    if (m_engine == db::Engine::SQLite)
        m_sqlite = std::make_unique<SqliteHospital>(profile.sqliteDir);
    else if (m_engine == db::Engine::PostgreSQL)
        m_postgres = std::make_unique<PostgresServer>(profile);
    else
        throw Failure("the bare floors run on SQLite and PostgreSQL");
}

Session::~Session() = default;

namespace {

QByteArray statementName(int statement)
{
    // Statement 3 is named "floor_3".
    return "floor_" + QByteArray::number(statement);
}

} // namespace

int Session::prepare(const QString& statement)
{
    const QString text = db::Dialect::rewrite(statement, m_engine);
    if (m_sqlite) {
        m_statements << m_sqlite->prepare(text.toUtf8());
        return static_cast<int>(m_statements.size() - 1);
    }
    const int number = static_cast<int>(m_statements.size());
    // A null entry keeps the numbering the same on both engines.
    m_statements << nullptr;
    m_postgres->prepare(statementName(number).constData(), db::BinaryStatement::numbered(text));
    return number;
}

qsizetype Session::run(int statement, const QList<QByteArray>& values)
{
    qsizetype length = 0;
    if (m_sqlite) {
        sqlite3_stmt* prepared = m_statements.at(statement);
        // Parameters are numbered from 1. SQLITE_STATIC holds, because `values` lives until run
        // returns.
        for (qsizetype v = 0; v < values.size(); ++v)
            sqlite3_bind_text(prepared, static_cast<int>(v + 1), values.at(v).constData(),
                              static_cast<int>(values.at(v).size()), SQLITE_STATIC);
        m_sqlite->run(
            prepared,
            [](sqlite3_stmt* row, void* sum) {
                // The text first, then its length, as sqlite3's own documentation has it.
                for (int c = 0; c < sqlite3_column_count(row); ++c)
                    if (sqlite3_column_text(row, c))
                        *static_cast<qsizetype*>(sum) += sqlite3_column_bytes(row, c);
            },
            &length);
        return length;
    }
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const QByteArray& value : values)
        texts.push_back(value.constData());
    // No formats or lengths are passed: the parameters go as text, and resultFormat 0 asks for
    // text results.
    PGresult* rows = PQexecPrepared(m_postgres->handle(), statementName(statement).constData(),
                                    static_cast<int>(texts.size()), texts.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(rows);
    // The lengths are summed before the status check. The result is cleared before any throw, and
    // the message comes from the connection.
    for (int r = 0; r < PQntuples(rows); ++r)
        for (int c = 0; c < PQnfields(rows); ++c)
            if (PQgetvalue(rows, r, c))
                length += PQgetlength(rows, r, c);
    PQclear(rows);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw Failure(PQerrorMessage(m_postgres->handle()));
    return length;
}

void Session::exec(const char* sql)
{
    if (m_sqlite)
        m_sqlite->exec(sql);
    else
        m_postgres->exec(sql);
}

} // namespace bare
