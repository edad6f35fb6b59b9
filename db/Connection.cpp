#include "db/Connection.h"

#include "db/Catalogue.h"
#include "db/Dialect.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

QString driverFor(Engine engine)
{
    switch (engine) {
    case Engine::PostgreSQL:
        return u"QPSQL"_s;
    case Engine::SqlServer:
        return u"QODBC"_s;
    case Engine::SQLite:
        break;
    }
    return u"QSQLITE"_s;
}

QString describe(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // libpq ends a lost-connection text with an empty "()" and indents its hint with tabs.
    static const QRegularExpression emptyCode(u"\\s*\\(\\)$"_s);
    static const QRegularExpression indent(u"\\n[ \\t]+"_s);
    text.remove(emptyCode).replace(indent, u"\n"_s);
    if (text.isEmpty())
        text = u"The database did not say what went wrong."_s;
    return text;
}

} // namespace

QStringList Connection::sqliteSchemas()
{
    return {u"Station"_s, u"Patient_Data"_s, u"Build_File"_s, u"Medicare"_s};
}

QString Connection::sqliteFileName(const QString& schema)
{
    return schema.toLower() + u".db"_s;
}

Connection::Connection(Profile profile)
    : m_profile(std::move(profile)), m_name(u"ar-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

Connection::~Connection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::open(Missing missing)
{
    close();
    if (m_db.isValid()) {
        // Reopening after a lost server: release the old handle before taking its name again.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    m_db = QSqlDatabase::addDatabase(driverFor(m_profile.engine), m_name);
    if (!m_db.isValid())
        throw platform::AppError(
            u"The %1 database driver is not installed."_s.arg(driverFor(m_profile.engine)));
    switch (m_profile.engine) {
    case Engine::SQLite:
        openSqlite(missing);
        break;
    case Engine::PostgreSQL:
        m_db.setHostName(m_profile.host);
        if (m_profile.port > 0)
            m_db.setPort(m_profile.port);
        m_db.setDatabaseName(m_profile.database);
        m_db.setUserName(m_profile.user);
        m_db.setPassword(m_profile.password);
        m_db.setConnectOptions(QString(m_profile.pgOptions).replace(u' ', u';'));
        if (!m_db.open())
            fail(u"Cannot connect to the PostgreSQL server"_s, m_db.lastError());
        break;
    case Engine::SqlServer:
        m_db.setDatabaseName(m_profile.odbcDsn);
        m_db.setUserName(m_profile.user);
        m_db.setPassword(m_profile.password);
        if (!m_db.open())
            fail(u"Cannot connect to the database server"_s, m_db.lastError());
        break;
    }
    m_suspectLost = false;
    m_inTransaction = false;
    applyTimeout();
}

void Connection::openSqlite(Missing missing)
{
    const QDir dir(m_profile.sqliteDir);
    const QStringList schemas = sqliteSchemas();
    if (missing == Missing::Refuse) {
        for (const QString& schema : schemas) {
            if (!QFileInfo::exists(dir.filePath(sqliteFileName(schema))))
                throw platform::AppError(
                    u"The hospital database file %1 does not exist. Create it with: hospital-admin init"_s
                        .arg(dir.filePath(sqliteFileName(schema))));
        }
    } else if (!QDir().mkpath(dir.absolutePath())) {
        throw platform::AppError(u"Cannot create the folder %1."_s.arg(dir.absolutePath()));
    }
    // The main database stays in memory; the four hospital files are attached under
    // their database names, so Station.tbNurseProfile means what Station..tbNurseProfile does.
    m_db.setDatabaseName(u":memory:"_s);
    if (!m_db.open())
        fail(u"Cannot open SQLite"_s, m_db.lastError());
    for (const QString& schema : schemas) {
        const QString file = dir.filePath(sqliteFileName(schema));
        // A file that cannot be written or is damaged is found here, at log-in, and named,
        // rather than by the first save that touches it.
        try {
            run(u"ATTACH DATABASE ? AS "_s + schema, {file});
            run(u"PRAGMA %1.journal_mode = WAL"_s.arg(schema), {});
            run(u"PRAGMA %1.synchronous = FULL"_s.arg(schema), {});
            const QString check =
                run(u"PRAGMA %1.quick_check(1)"_s.arg(schema), {}).rows.text(0, u"quick_check");
            if (check != u"ok"_s)
                throw platform::AppError(u"The file is damaged (%1)"_s.arg(check), 11, u"11"_s);
        } catch (const platform::AppError& error) {
            throw platform::AppError(
                u"The hospital database file %1 cannot be used: %2\nAsk the administrator to check or "
                u"restore the file."_s.arg(QDir::toNativeSeparators(file), error.description()),
                error.number(), error.nativeCode());
        }
    }
    run(u"PRAGMA foreign_keys = ON"_s, {});
}

void Connection::close()
{
    if (m_db.isOpen()) {
        if (m_inTransaction)
            rollbackTrans();
        m_db.close();
    }
}

bool Connection::isOpen() const
{
    return m_db.isOpen();
}

void Connection::setCommandTimeout(int seconds)
{
    m_commandTimeout = seconds;
    if (isOpen())
        applyTimeout();
}

void Connection::applyTimeout()
{
    // SQL Server's ODBC driver takes its time-out from the DSN; the two others are told here.
    const int ms = m_commandTimeout * 1000;
    if (m_profile.engine == Engine::PostgreSQL)
        run(u"SET statement_timeout = %1"_s.arg(ms), {});
    else if (m_profile.engine == Engine::SQLite)
        run(u"PRAGMA busy_timeout = %1"_s.arg(m_commandTimeout > 0 ? ms : 5000), {});
}

void Connection::reopenIfLost()
{
    if (!m_suspectLost || m_inTransaction)
        return;
    m_suspectLost = false;
    QSqlQuery ping(m_db);
    if (m_db.isOpen() && ping.exec(u"SELECT 1"_s))
        return;
    open(); // one attempt; a failure here is reported like any other
}

Connection::Outcome Connection::run(const QString& sql, const QVariantList& params)
{
    const QString text = Dialect::rewrite(sql, m_profile.engine);
    if (m_hook)
        m_hook(text);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Without values there is nothing to bind; PostgreSQL cannot prepare SET or DDL.
    if (params.isEmpty()) {
        if (!q.exec(text))
            fail(u"The statement failed"_s, q.lastError());
    } else {
        if (!q.prepare(text))
            fail(u"The statement could not be prepared"_s, q.lastError());
        for (const QVariant& value : params)
            q.addBindValue(value);
        if (!q.exec())
            fail(u"The statement failed"_s, q.lastError());
    }
    Outcome outcome;
    if (q.isSelect()) {
        const QSqlRecord record = q.record();
        QStringList columns;
        for (int i = 0; i < record.count(); ++i)
            columns << record.fieldName(i);
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            row.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                row << q.value(i);
            rows << row;
        }
        if (q.lastError().isValid())
            fail(u"Reading the result failed"_s, q.lastError());
        outcome.rows = RecordSet(columns, rows);
    } else {
        outcome.affected = q.numRowsAffected();
    }
    return outcome;
}

RecordSet Connection::query(const QString& sql, const QVariantList& params)
{
    reopenIfLost();
    return run(sql, params).rows;
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    reopenIfLost();
    return run(sql, params).affected;
}

void Connection::executeBatch(const QString& sql, const QList<QVariantList>& columns)
{
    reopenIfLost();
    const QString text = Dialect::rewrite(sql, m_profile.engine);
    if (m_hook)
        m_hook(text);
    QSqlQuery q(m_db);
    if (!q.prepare(text))
        fail(u"The statement could not be prepared"_s, q.lastError());
    for (const QVariantList& column : columns)
        q.addBindValue(column);
    if (!q.execBatch())
        fail(u"The statement failed"_s, q.lastError());
}

QStringList Connection::scriptStatements(const QString& script, Engine engine)
{
    if (engine == Engine::PostgreSQL)
        return {script};
    static const QRegularExpression semicolonOrGo(u";[ \\t]*\\r?\\n|^[ \\t]*GO[ \\t]*\\r?$"_s,
                                                  QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::MultilineOption);
    static const QRegularExpression goOnly(u"^[ \\t]*GO[ \\t]*\\r?$"_s,
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::MultilineOption);
    QStringList statements;
    for (const QString& piece : script.split(engine == Engine::SqlServer ? goOnly : semicolonOrGo)) {
        QString text;
        for (const QString& line : piece.split(u'\n'))
            if (!line.trimmed().startsWith(u"--"_s))
                text += line + u'\n';
        if (!text.trimmed().isEmpty())
            statements << text.trimmed();
    }
    return statements;
}

void Connection::executeScript(const QString& script)
{
    reopenIfLost();
    if (m_profile.engine == Engine::PostgreSQL) {
        // The whole text at once: PL/pgSQL bodies hold semicolons of their own.
        QSqlQuery q(m_db);
        if (m_hook)
            m_hook(script);
        if (!q.exec(script))
            fail(u"The script failed"_s, q.lastError());
        return;
    }
    for (const QString& statement : scriptStatements(script, m_profile.engine))
        run(statement, {});
}

RecordSet Connection::queryNamed(QStringView name, const QVariantList& params)
{
    return query(Catalogue::text(name, m_profile.engine), params);
}

int Connection::executeNamed(QStringView name, const QVariantList& params)
{
    return execute(Catalogue::text(name, m_profile.engine), params);
}

void Connection::beginTrans()
{
    reopenIfLost();
    if (!m_db.transaction())
        fail(u"The transaction could not be started"_s, m_db.lastError());
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        rollbackTrans();
        fail(u"The transaction could not be committed"_s, error);
    }
    m_inTransaction = false;
}

void Connection::rollbackTrans() noexcept
{
    if (m_inTransaction && m_db.isOpen())
        m_db.rollback();
    m_inTransaction = false;
}

void Connection::fail(const QString& what, const QSqlError& error)
{
    // A failure may mean the server went away; the next statement checks first.
    m_suspectLost = m_profile.engine != Engine::SQLite;
    const QString native = error.nativeErrorCode();
    bool numeric = false;
    const int number = native.toInt(&numeric);
    throw platform::AppError(u"%1: %2"_s.arg(what, describe(error)), numeric ? number : 0, native);
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    m_connection.beginTrans();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollbackTrans();
}

void Transaction::commit()
{
    m_done = true;
    m_connection.commitTrans();
}

} // namespace db
