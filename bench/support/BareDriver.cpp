#include "bench/support/BareDriver.h"

#include <QDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace bare {
namespace {

void checkSqlite(sqlite3* db, int code)
{
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
        throw Failure(sqlite3_errmsg(db));
}

} // namespace

SqliteHospital::SqliteHospital(const QString& dir)
{
    checkSqlite(m_db, sqlite3_open(":memory:", &m_db));
    exec("PRAGMA temp_store = MEMORY");
    for (const char* schema : {"Station", "Patient_Data", "Build_File", "Medicare"}) {
        const QByteArray file = QDir(dir).filePath(QString::fromLatin1(schema).toLower() + u".db"_s).toUtf8();
        sqlite3_stmt* attach = nullptr;
        checkSqlite(m_db, sqlite3_prepare_v2(m_db, (QByteArray("ATTACH DATABASE ? AS ") + schema).constData(),
                                             -1, &attach, nullptr));
        sqlite3_bind_text(attach, 1, file.constData(), int(file.size()), SQLITE_STATIC);
        const int attached = sqlite3_step(attach);
        sqlite3_finalize(attach);
        checkSqlite(m_db, attached);
        exec(QByteArray("PRAGMA ") + schema + ".journal_mode = WAL");
        exec(QByteArray("PRAGMA ") + schema + ".synchronous = FULL");
    }
    exec("PRAGMA busy_timeout = 5000");
}

SqliteHospital::~SqliteHospital()
{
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
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        if (row)
            row(statement, context);
    sqlite3_reset(statement);
    checkSqlite(m_db, code);
}

PostgresServer::PostgresServer(const db::Profile& profile)
{
    const QByteArray host = profile.host.toUtf8();
    const QByteArray port = profile.port > 0 ? QByteArray::number(profile.port) : QByteArray();
    const QByteArray database = profile.database.toUtf8();
    const QByteArray user = profile.user.toUtf8();
    const QByteArray password = profile.password.toUtf8();
    std::vector<const char*> keys;
    std::vector<const char*> values;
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
    keys.push_back(nullptr);
    values.push_back(nullptr);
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
    PGresult* result = PQprepare(m_conn, name, sql.constData(), 0, nullptr);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!ok)
        throw Failure(PQerrorMessage(m_conn));
}

} // namespace bare
