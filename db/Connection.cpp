#include "db/Connection.h"

#include "db/BinaryStatement.h"
#include "db/CallThread.h"
#include "db/Catalogue.h"
#include "db/Dialect.h"
#include "platform/AppError.h"
#include "platform/SystemDirs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

// PostgreSQL's refusal of a kept statement whose tables changed shape since it was prepared
// ("cached plan must not change result type").
const QString ChangedShape = QStringLiteral("0A000");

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

// The engine's text without the statement texts it quotes: PostgreSQL adds the failing
// query ("QUERY:", "LINE n:" with its caret) and a function's statements to CONTEXT.
QString withoutStatements(QString text)
{
    static const QRegularExpression label(u"^(?:ERROR|FATAL|PANIC|WARNING|DETAIL|HINT|QUERY|CONTEXT|LOCATION|"
                                          u"STATEMENT|LINE \\d+):"_s);
    static const QRegularExpression quotedStatement(u"SQL statement \"[^\"]*\""_s);
    text.replace(quotedStatement, u"SQL statement"_s);
    QStringList kept;
    bool skipping = false;
    for (const QString& line : text.split(u'\n')) {
        if (label.match(line).hasMatch())
            skipping = line.startsWith(u"QUERY:"_s) || line.startsWith(u"LINE "_s) ||
                       line.startsWith(u"STATEMENT:"_s);
        if (!skipping)
            kept << line;
    }
    return kept.join(u'\n').trimmed();
}

// A short name for a statement in the details: the catalogue's name, or its verb and
// first table, never the statement's text.
QString statementLabel(const QString& sql, QStringView name)
{
    if (!name.isEmpty())
        return name.toString();
    static const QRegularExpression table(u"\\b(?:FROM|INTO|UPDATE|TABLE)\\s+([\\w.]+)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QString verb = sql.trimmed().section(u' ', 0, 0).toUpper();
    const QRegularExpressionMatch match = table.match(sql);
    return match.hasMatch() ? u"%1 on %2"_s.arg(verb, match.captured(1)) : verb;
}

// SQLSTATE classes of a connection that is gone: 08 (connection exception) and 57P0x
// (the server shut down or crashed, or is starting).
bool isConnectionCode(const QString& code)
{
    return code.startsWith(u"08"_s) || code.startsWith(u"57P0"_s);
}

bool carriesBytes(const QVariantList& params)
{
    return std::any_of(params.cbegin(), params.cend(),
                       [](const QVariant& value) { return value.typeId() == QMetaType::QByteArray; });
}

bool readAffected(QSqlQuery& q, int& affected)
{
    affected = q.numRowsAffected();
    return true;
}

// Every row of a SELECT whose record is given, read into memory.
bool readResult(QSqlQuery& q, const QSqlRecord& record, RecordSet& result, QSqlError& error)
{
    QStringList columns;
    columns.reserve(record.count());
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
    if (q.lastError().isValid()) {
        error = q.lastError();
        return false;
    }
    result = RecordSet(std::move(columns), std::move(rows));
    return true;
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
    : m_profile(std::move(profile)), m_name(u"ar-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_native(m_profile.engine)
{}

Connection::~Connection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

CallThread& Connection::callThread()
{
    if (!m_callThread)
        m_callThread = std::make_unique<CallThread>();
    return *m_callThread;
}

QString Connection::pgOptions() const
{
    static const QRegularExpression namesTimeout(u"(^|\\s)connect_timeout="_s);
    QString options = m_profile.pgConnectOptions();
    if (m_connectTimeout <= 0 || options.contains(namesTimeout))
        return options;
    return (options + u" connect_timeout=%1"_s.arg(std::max(m_connectTimeout, 2))).trimmed();
}

void Connection::open(Missing missing)
{
    if (m_db.isValid()) {
        // Reopening after a lost server: release the old handle before taking its name
        // again. Its driver goes first, so the statements of the session that is gone go
        // with it without asking that server to free them. The statements run on the engine's
        // own library go before it, asking nothing either: SQLite's handle cannot close under them.
        m_inTransaction = false;
        m_native.clear(m_db, NativeStatements::Session::Gone);
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        forgetStatements();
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
        m_db.setConnectOptions(pgOptions().replace(u' ', u';'));
        if (!m_db.open()) {
            if (const QString trouble = Profile::certificateTrouble(describe(m_db.lastError()));
                !trouble.isEmpty())
                throw platform::AppError(platform::AppError::Kind::Database, trouble,
                                         describe(m_db.lastError()));
            fail(u"connect"_s, m_db.lastError(), true);
        }
        break;
    case Engine::SqlServer:
        m_db.setDatabaseName(m_profile.odbcDsn);
        m_db.setUserName(m_profile.user);
        m_db.setPassword(m_profile.password);
        if (!m_db.open())
            fail(u"connect"_s, m_db.lastError(), true);
        break;
    }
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
        platform::SystemDirs::reportOpenFolder(dir.absolutePath());
    } else if (!platform::SystemDirs::makeOwnFolder(dir.absolutePath())) {
        throw platform::AppError(u"Cannot create the folder %1."_s.arg(dir.absolutePath()));
    }
    // The main database stays in memory; the four hospital files are attached under
    // their database names, so Station.tbNurseProfile means what Station..tbNurseProfile does.
    m_db.setDatabaseName(u":memory:"_s);
    if (!m_db.open())
        fail(u"open"_s, m_db.lastError(), false);
    // Before the files are attached, whose statement journals it decides: in memory they
    // grow by small pieces. A spill buffer took 150 KB of heap and gave it back on most
    // saves, two system calls and fresh pages each time.
    run(u"PRAGMA temp_store = MEMORY"_s, {}, {}, Retry::Never);
    for (const QString& schema : schemas) {
        const QString file = dir.filePath(sqliteFileName(schema));
        // A file that cannot be written or is damaged is found here, at log-in, and named,
        // rather than by the first save that touches it.
        try {
            run(u"ATTACH DATABASE ? AS "_s + schema, {file}, {}, Retry::Never);
            run(u"PRAGMA %1.journal_mode = WAL"_s.arg(schema), {}, {}, Retry::Never);
            run(u"PRAGMA %1.synchronous = FULL"_s.arg(schema), {}, {}, Retry::Never);
            const QString check = run(u"PRAGMA %1.quick_check(1)"_s.arg(schema), {}, {}, Retry::Never)
                                      .rows.text(0, u"quick_check");
            if (check != u"ok"_s)
                throw platform::AppError(u"The file is damaged (%1)"_s.arg(check), 11, u"11"_s);
        } catch (const platform::AppError& error) {
            throw platform::AppError(
                u"The hospital database file %1 cannot be used: %2\nAsk the administrator to check or "
                u"restore the file."_s.arg(QDir::toNativeSeparators(file), error.description()),
                error.number(), error.nativeCode());
        }
    }
    run(u"PRAGMA foreign_keys = ON"_s, {}, {}, Retry::Never);
}

void Connection::close()
{
    // The statements belong to the session that ends here (and to its driver).
    forgetStatements();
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
        run(u"SET statement_timeout = %1"_s.arg(ms), {}, {}, Retry::Never);
    else if (m_profile.engine == Engine::SQLite)
        run(u"PRAGMA busy_timeout = %1"_s.arg(m_commandTimeout > 0 ? ms : 5000), {}, {}, Retry::Never);
}

bool Connection::connectionLost(const QSqlError& error)
{
    if (m_profile.engine == Engine::SQLite)
        return false;
    if (isConnectionCode(error.nativeErrorCode()))
        return true;
    // libpq gives no code once the socket is closed; a ping tells. Inside a failed
    // transaction PostgreSQL refuses the ping with a code of its own: still connected.
    QSqlQuery ping(m_db);
    if (m_db.isOpen() && ping.exec(u"SELECT 1"_s))
        return false;
    const QString code = ping.lastError().nativeErrorCode();
    return code.isEmpty() || isConnectionCode(code);
}

void Connection::attempt(const Attempt& once, const QString& text, QStringView name, Retry retry)
{
    QSqlError error;
    if (once(error))
        return;
    bool lost = connectionLost(error);
    // Inside a transaction the work so far went with the connection: never run again.
    if (lost && retry == Retry::IfLost && !m_inTransaction && !m_retryWithheld) {
        open();
        if (once(error))
            return;
        lost = connectionLost(error);
    }
    fail(statementLabel(text, name), error, lost);
}

Connection::Outcome Connection::run(const QString& sql, const QVariantList& params, QStringView name,
                                    Retry retry, Rows rows, RowReader* reader)
{
    if (m_lead && takesLead(sql))
        return runLed(*std::exchange(m_lead, nullptr), sql, params, name, rows, reader);
    const QString text = rewritten(sql);
    if (m_hook)
        m_hook(text);
    Outcome outcome;
    attempt([&](QSqlError& error) { return runOnce(text, params, rows, reader, outcome, error); }, text, name,
            retry);
    return outcome;
}

bool Connection::takesLead(const QString& sql) const
{
    static const QRegularExpression plain(u"^\\s*(SELECT|INSERT|UPDATE|DELETE)\\b"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    return m_profile.engine == Engine::PostgreSQL && plain.match(sql).hasMatch();
}

Connection::Outcome Connection::runLed(LeadingWrite& lead, const QString& sql, const QVariantList& params,
                                       QStringView name, Rows rows, RowReader* reader)
{
    try {
        const Outcome outcome = run(u"WITH "_s + lead.m_with + u' ' + sql, lead.m_values + params, name,
                                    Retry::IfLost, rows, reader);
        lead.m_state = LeadingWrite::State::Ran;
        return outcome;
    } catch (...) {
        lead.m_state = LeadingWrite::State::Failed;
        throw;
    }
}

QString Connection::rewritten(const QString& sql)
{
    // Bounded: texts built with values in them (none should be) cannot grow it for ever.
    constexpr qsizetype kept = 256;
    if (const auto at = m_rewritten.constFind(sql); at != m_rewritten.cend())
        return *at;
    if (m_rewritten.size() >= kept)
        m_rewritten.clear();
    const QString text = Dialect::rewrite(sql, m_profile.engine);
    m_rewritten.insert(sql, text);
    return text;
}

void Connection::forgetStatements()
{
    m_statements.clear();
    m_native.clear(m_db, NativeStatements::Session::Open);
    m_schemaVersions.clear();
    m_tableColumns.clear();
    m_callable.clear();
}

namespace {
// The attached schemas a "SELECT *" (or "p.*") reads from; none for a listed result or COUNT(*),
// whose width a schema change cannot alter.
QStringList everyColumnSchemas(const QString& text)
{
    static const QRegularExpression star(u"(?:^|[\\s,])(?:\\w+\\.)?\\*(?:\\s*,|\\s+FROM\\b)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression schema(u"\\b(Station|Patient_Data|Build_File|Medicare)\\."_s,
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList schemas;
    if (!text.contains(u'*') || !star.match(text).hasMatch())
        return schemas;
    for (const auto& m : schema.globalMatch(text))
        if (!schemas.contains(m.captured(1), Qt::CaseInsensitive))
            schemas << m.captured(1);
    return schemas;
}
} // namespace

// Qt's SQLite driver sizes a result's first row before SQLite's first step, and that step
// is where SQLite notices that another connection changed the schema and prepares the
// statement again: a "SELECT *" whose table gained a column would be written past that row.
// So before such a statement the schemas it reads are compared with what this session last
// saw; on a change every kept statement goes and SQLite reloads the schema first.
bool Connection::schemaSeenCurrent(const QString& text, QSqlError& error)
{
    // The texts are few and run again and again: their schemas are looked for once.
    auto known = m_everyColumnSchemas.constFind(text);
    if (known == m_everyColumnSchemas.cend()) {
        if (m_everyColumnSchemas.size() >= 256)
            m_everyColumnSchemas.clear();
        known = m_everyColumnSchemas.insert(text, everyColumnSchemas(text));
    }
    for (const QString& schema : *known) {
        const QString key = schema.toLower();
        // A transaction that has read a schema keeps it to its end: checked once per transaction.
        if (m_inTransaction && m_schemasFixed.contains(key))
            continue;
        // Read straight off a kept statement: this runs before every such SELECT.
        const StatementCache::Found found =
            m_statements.find(m_db, u"PRAGMA %1.schema_version"_s.arg(schema), 0, error);
        if (!found.query || !found.query->exec()) {
            if (found.query)
                error = found.query->lastError();
            return false;
        }
        const qint64 now = found.query->next() ? found.query->value(0).toLongLong() : -1;
        found.query->finish();
        if (m_schemaVersions.value(key, now) != now) {
            m_statements.clear();
            Outcome ignored;
            if (!runPrepared(u"SELECT 1 FROM %1.sqlite_master WHERE 0"_s.arg(schema), {}, ignored, error))
                return false;
        }
        m_schemaVersions.insert(key, now);
        if (m_inTransaction)
            m_schemasFixed.insert(key);
    }
    return true;
}

bool Connection::runOnce(const QString& text, const QVariantList& params, Rows rows, RowReader* reader,
                         Outcome& outcome, QSqlError& error)
{
    // A transaction's schema cannot change once it has read, but it may have changed since
    // this session last looked: the first such statement of a transaction checks, once.
    if (m_profile.engine == Engine::SQLite && !schemaSeenCurrent(text, error))
        return false;
    if (reader && !carriesBytes(params) && NativeStatements::available(m_db, m_profile.engine))
        return m_native.run(m_db, text, params, m_inTransaction, *reader, error);
    if (!runOnDriver(text, params, rows, outcome, error))
        return false;
    if (reader)
        readEach(outcome.rows, *reader);
    return true;
}

bool Connection::runOnDriver(const QString& text, const QVariantList& params, Rows rows, Outcome& outcome,
                             QSqlError& error)
{
    if (m_profile.engine == Engine::PostgreSQL && (rows == Rows::Binary || carriesBytes(params)))
        return BinaryStatement::run(m_db, text, params, outcome.rows, outcome.affected, error);
    if (!params.isEmpty())
        return runPrepared(text, params, outcome, error);
    // Without values there is nothing to bind; PostgreSQL cannot prepare SET or DDL.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(text)) {
        error = q.lastError();
        return false;
    }
    return readOutcome(q, outcome, error);
}

bool Connection::runPrepared(const QString& text, const QVariantList& params, Outcome& outcome,
                             QSqlError& error)
{
    const StatementCache::Found found = m_statements.find(m_db, text, params.size(), error);
    if (!found.query)
        return false;
    QSqlQuery& q = *found.query;
    for (qsizetype i = 0; i < params.size(); ++i)
        q.bindValue(static_cast<int>(i), params.at(i));
    if (!q.exec()) {
        error = q.lastError();
        // A kept statement whose tables changed shape (ChangedShape): outside a transaction
        // nothing ran, so it is prepared again and run once more.
        if (found.prepared || error.nativeErrorCode() != ChangedShape)
            return false;
        m_statements.remove(text);
        return !m_inTransaction && runPrepared(text, params, outcome, error);
    }
    // SQLite prepares a kept statement again by itself after a schema change, but Qt's
    // driver then cuts the first row to the old number of columns: a result of another
    // width is read again from a new statement (a read; nothing is done twice).
    const QSqlRecord record = q.isSelect() ? q.record() : QSqlRecord();
    if (*found.columns >= 0 && *found.columns != record.count()) {
        m_statements.remove(text);
        return runPrepared(text, params, outcome, error);
    }
    *found.columns = static_cast<int>(record.count());
    const bool read = readOutcome(q, record, outcome, error);
    // Let go of the result now: an SQLite statement left open would hold its snapshot.
    q.finish();
    return read;
}

bool Connection::readOutcome(QSqlQuery& q, Outcome& outcome, QSqlError& error)
{
    return readOutcome(q, q.record(), outcome, error);
}

// A statement that answers rows counts them as its rows affected: a function that writes
// on the server answers a row per row it changed, as an UPDATE counts them.
bool Connection::readOutcome(QSqlQuery& q, const QSqlRecord& record, Outcome& outcome, QSqlError& error)
{
    outcome = {};
    if (!q.isSelect())
        return readAffected(q, outcome.affected);
    const bool read = readResult(q, record, outcome.rows, error);
    outcome.affected = outcome.rows.recordCount();
    return read;
}

RecordSet Connection::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params).rows;
}

RecordSet Connection::queryBytes(const QString& sql, const QVariantList& params)
{
    return run(sql, params, {}, Retry::IfLost, Rows::Binary).rows;
}

void Connection::readRows(const QString& sql, const QVariantList& params, RowReader& reader)
{
    run(sql, params, {}, Retry::IfLost, Rows::AsDriverReads, &reader);
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    return run(sql, params).affected;
}

void Connection::executeBatch(const QString& sql, const QList<QVariantList>& columns)
{
    const QString text = rewritten(sql);
    if (m_hook)
        m_hook(text);
    attempt(
        [&](QSqlError& error) {
            QSqlQuery q(m_db);
            if (q.prepare(text)) {
                for (const QVariantList& column : columns)
                    q.addBindValue(column);
                if (q.execBatch())
                    return true;
            }
            error = q.lastError();
            return false;
        },
        text, {}, Retry::IfLost);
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
    // A schema change: no statement prepared against the old tables is kept.
    forgetStatements();
    if (m_profile.engine == Engine::PostgreSQL) {
        // The whole text at once: PL/pgSQL bodies hold semicolons of their own.
        if (m_hook)
            m_hook(script);
        attempt(
            [&](QSqlError& error) {
                QSqlQuery q(m_db);
                if (q.exec(script)) {
                    // The driver answers with the first statement's result; a later
                    // statement's error comes with a later result.
                    while (q.nextResult()) {
                    }
                    if (q.lastError().type() == QSqlError::NoError)
                        return true;
                }
                error = q.lastError();
                return false;
            },
            {}, u"schema script", Retry::IfLost);
        return;
    }
    for (const QString& statement : scriptStatements(script, m_profile.engine))
        run(statement, {});
}

RecordSet Connection::queryNamed(QStringView name, const QVariantList& params)
{
    return run(Catalogue::text(name, m_profile.engine), params, name).rows;
}

int Connection::executeNamed(QStringView name, const QVariantList& params)
{
    return run(Catalogue::text(name, m_profile.engine), params, name).affected;
}

bool Connection::isDuplicateKey(const platform::AppError& error) const
{
    static const QHash<Engine, QStringList> codes{
        // SQLite: the primary and extended codes of a primary key or unique constraint.
        {Engine::SQLite, {u"1555"_s, u"2067"_s}},
        {Engine::PostgreSQL, {u"23505"_s}},
        {Engine::SqlServer, {u"2627"_s, u"2601"_s}},
    };
    return error.kind() == platform::AppError::Kind::Database &&
           codes.value(m_profile.engine).contains(error.nativeCode());
}

bool Connection::isSchemaError(const platform::AppError& error) const
{
    if (error.kind() != platform::AppError::Kind::Database)
        return false;
    const QString& code = error.nativeCode();
    switch (m_profile.engine) {
    case Engine::PostgreSQL: // class 42: syntax error or access rule violation
        return code.startsWith(u"42"_s);
    case Engine::SqlServer: // invalid object or column name; permission denied
        return code == u"208"_s || code == u"207"_s || code == u"229"_s || code == u"230"_s;
    case Engine::SQLite: // its generic error code; the text tells
        return code == u"1"_s && (error.details().contains(u"no such table"_s) ||
                                  error.details().contains(u"no such column"_s));
    }
    return false;
}

bool Connection::isChangedShape(const platform::AppError& error)
{
    return error.nativeCode() == ChangedShape;
}

void Connection::beginTrans()
{
    begin({});
}

void Connection::beginReadSnapshot()
{
    begin(m_profile.engine == Engine::PostgreSQL ? u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s
                                                 : QString());
}

// `statement`: a BEGIN of the engine's own, or empty for the driver's.
void Connection::begin(const QString& statement)
{
    // Nothing has been done yet: a connection lost before BEGIN is reopened first.
    attempt(
        [this, &statement](QSqlError& error) {
            if (statement.isEmpty()) {
                if (m_db.transaction())
                    return true;
                error = m_db.lastError();
                return false;
            }
            QSqlQuery begin(m_db);
            if (begin.exec(statement))
                return true;
            error = begin.lastError();
            return false;
        },
        {}, u"BEGIN", Retry::IfLost);
    m_inTransaction = true;
    m_schemasFixed.clear();
}

void Connection::commitTrans()
{
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        const bool lost = connectionLost(error);
        rollbackTrans();
        fail(u"COMMIT"_s, error, lost);
    }
    m_inTransaction = false;
    if (m_committedHook)
        m_committedHook();
}

void Connection::rollbackTrans() noexcept
{
    if (m_inTransaction && m_db.isOpen())
        m_db.rollback();
    m_inTransaction = false;
}

void Connection::fail(const QString& statement, const QSqlError& error, bool lost)
{
    const QString engineText = withoutStatements(describe(error));
    const QString native = error.nativeErrorCode();
    bool numeric = false;
    const int number = native.toInt(&numeric);
    // Plain words for the message; the engine's first line joins them in the description, and
    // its whole text goes to the details.
    const QString summary =
        lost ? u"Could not reach the database server."_s : u"The database could not carry out the request."_s;
    const QString details = u"Statement: %1\nEngine: %2\nEngine code: %3\n%4"_s.arg(
        statement, engineName(m_profile.engine), native.isEmpty() ? u"none"_s : native, engineText);
    throw platform::AppError(lost ? platform::AppError::Kind::ServerLost : platform::AppError::Kind::Database,
                             summary, engineText.section(u'\n', 0, 0).left(200), details,
                             numeric ? number : 0, native);
}

LeadingWrite::LeadingWrite(Connection& connection, QString with, QVariantList values)
    : m_connection(connection), m_with(std::move(with)), m_values(std::move(values))
{
    m_connection.m_lead = this;
}

LeadingWrite::~LeadingWrite()
{
    if (m_connection.m_lead == this)
        m_connection.m_lead = nullptr;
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
