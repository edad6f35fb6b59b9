#pragma once

#include "db/NativeStatements.h"
#include "db/Profile.h"
#include "db/RecordSet.h"
#include "db/StatementCache.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class AppError;
}

namespace db {

// The one database connection of a session (the shared connection of the log-in).
// Promises:
// - every value reaches the engine as a bound parameter; statement texts pass through
//   the dialect rewrite, so the hospital's Database..Table names work on every engine;
// - a result is read completely when the statement runs (RecordSet);
// - readRows gives a long result to a reader row by row instead, on SQLite and PostgreSQL
//   straight off the engine's own result (NativeStatements, kept once per session as statements
//   are below), with the same rewrite, hook, schema check, reopening and failures as every statement;
// - every failure throws platform::AppError: plain words and the engine's first line as
//   its description, the statement's name, the engine's code and whole text (never a
//   statement's text) as its details, Kind::ServerLost when the connection is gone;
// - a statement outside a transaction whose failure is a lost connection reopens the
//   connection and runs once more; inside a transaction nothing is run again (the
//   caller's Transaction rolls back), and the next statement after it reopens;
// - a statement with values is prepared once per open session and kept (StatementCache,
//   keyed by the text after the dialect rewrite, which is done once per text); reopening
//   and executeScript (a schema change) empty the cache, and a kept statement that the
//   server refuses because a table changed shape is prepared again outside a transaction;
// - on PostgreSQL a statement with bytes among its values sends them as a binary parameter
//   (BinaryStatement), never escaped into its text, and queryBytes reads them back in binary.
class CallThread;
class LeadingWrite;

class Connection final
{
public:
    explicit Connection(Profile profile);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Missing
    {
        Refuse,
        Create
    };
    // Opens the connection; SQLite files are created only with Missing::Create.
    void open(Missing missing = Missing::Refuse);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_profile.engine; }
    const Profile& profile() const { return m_profile; }

    // Seconds a statement may run before the engine cancels it; 0 means no limit.
    void setCommandTimeout(int seconds);
    int commandTimeout() const { return m_commandTimeout; }
    // Seconds PostgreSQL may take to open the connection, reopenings included (libpq's
    // connect_timeout, at least 2), unless the profile's options name one; 0: no limit. Without
    // it a server that accepts and never answers holds the opening for good.
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    // Kept for the hospital components' contract: 3 means the client holds the rows,
    // which is what every RecordSet does anyway.
    void setCursorLocation(int location) { m_cursorLocation = location; }
    int cursorLocation() const { return m_cursorLocation; }

    RecordSet query(const QString& sql, const QVariantList& params = {});
    // As query, but PostgreSQL sends the rows in binary: a bytea column as its bytes, not as hex
    // text twice their size. Its columns may be text, integers, bool, floating point and bytea.
    // The other engines' drivers read bytes as bytes already.
    RecordSet queryBytes(const QString& sql, const QVariantList& params = {});
    // As query, for a long result that is read once, row by row: SQLite and PostgreSQL give the
    // reader each row straight off the engine's own result (NativeStatements), without the Qt
    // driver's work on each row and value, and without a RecordSet; the values are the driver's.
    // ODBC reads the driver's rows. A read run once more on a reopened connection starts the
    // reader again. The reader is given the rows while the statement runs: it runs no statement
    // of its own on this connection.
    void readRows(const QString& sql, const QVariantList& params, RowReader& reader);
    // Runs a schema script: statements end with ';' at the end of a line (SQLite, SQL
    // Server's GO lines too); PostgreSQL takes the whole text at once, functions included.
    void executeScript(const QString& script);
    // The statements executeScript runs one by one, in order: split at ';' line ends
    // (SQLite), at GO lines only (SQL Server, whose procedure bodies hold many
    // statements), or the whole text (PostgreSQL). Comment lines are dropped.
    static QStringList scriptStatements(const QString& script, Engine engine);
    int execute(const QString& sql, const QVariantList& params = {});
    // Whether a table named in the hospital's style ("Station..tbX") exists: asked of the
    // engine's catalogue, so a missing table is an answer, not a failure.
    bool hasTable(const QString& hospitalName);
    // Whether that table has a column of this name (any case): the engine's catalogue is
    // asked once per table and open session, so a column the program reads only where a
    // hospital has it costs no statement per read. A missing table has no columns.
    bool hasColumn(const QString& hospitalName, QStringView column);
    // Whether this login may call the stored function or procedure named in the hospital's
    // style ("Patient_Data..fn_X"): it exists and EXECUTE is granted. Asked once per open
    // session, so a database not yet upgraded costs one statement. SQLite has none: false.
    bool mayCall(const QString& hospitalName);
    // Runs one prepared statement once per row: columns[i] holds the values of the i-th
    // '?' for every row, all of the same length. For bulk loads (data generation).
    void executeBatch(const QString& sql, const QList<QVariantList>& columns);
    // The catalogue's text for this engine, by name.
    RecordSet queryNamed(QStringView name, const QVariantList& params = {});
    int executeNamed(QStringView name, const QVariantList& params = {});

    // Whether the statement failed on a primary key or unique index (the row was there).
    bool isDuplicateKey(const platform::AppError& error) const;
    // Whether the statement was refused for what it names: a table or column that is not
    // there, or not to be used by this login.
    bool isSchemaError(const platform::AppError& error) const;
    // Whether a kept statement failed because its tables changed shape since it was prepared
    // (PostgreSQL: "cached plan must not change result type"); nothing of it ran.
    static bool isChangedShape(const platform::AppError& error);

    void beginTrans();
    // A read-only transaction that sees one state of the database to its end: PostgreSQL's
    // REPEATABLE READ, begun in one statement; on SQLite a plain transaction, whose snapshot of
    // a file starts at its first read there. End it with rollbackTrans().
    void beginReadSnapshot();
    void commitTrans();
    void rollbackTrans() noexcept;
    bool inTransaction() const { return m_inTransaction; }

    // For tests and benchmarks: called with each statement's text before it runs; a
    // hook may throw AppError to inject a failure at that point.
    using StatementHook = std::function<void(const QString& sql)>;
    void setStatementHook(StatementHook hook) { m_hook = std::move(hook); }
    // For tests: called once a COMMIT went through; throwing there is an answer lost on its way back.
    void setCommittedHook(std::function<void()> hook) { m_committedHook = std::move(hook); }

    // Set from another thread when the statement running now is cancelled: it is not run again
    // on a reopened connection (it was given up, not lost).
    void withholdRetry(bool withheld) { m_retryWithheld = withheld; }

    QSqlDatabase& database() { return m_db; }
    // The thread on which db::StatementRunner runs this connection's calls, started with the first.
    CallThread& callThread();
    // The prepared statements kept for this session (for tests).
    qsizetype preparedStatements() const { return m_statements.size() + m_native.size(); }

    // The four SQLite files, in schema order Station, Patient_Data, Build_File, Medicare.
    static QStringList sqliteSchemas();
    static QString sqliteFileName(const QString& schema);

private:
    struct Outcome
    {
        RecordSet rows;
        int affected = 0;
    };
    enum class Retry
    {
        IfLost,
        Never // while opening: a reopen would start over
    };
    enum class Rows
    {
        AsDriverReads,
        Binary // PostgreSQL: through BinaryStatement
    };
    // One try of a statement: true when it ran, otherwise the failure in `error`.
    using Attempt = std::function<bool(QSqlError& error)>;
    // Runs `once`; outside a transaction a failure that lost the connection reopens it and
    // runs `once` again. A failure throws, naming the statement by `name` or from `text`.
    void attempt(const Attempt& once, const QString& text, QStringView name, Retry retry);
    // With a reader, the rows go to it rather than to the outcome.
    Outcome run(const QString& sql, const QVariantList& params, QStringView name = {},
                Retry retry = Retry::IfLost, Rows rows = Rows::AsDriverReads, RowReader* reader = nullptr);
    void begin(const QString& statement);
    bool takesLead(const QString& sql) const;
    Outcome runLed(LeadingWrite& lead, const QString& sql, const QVariantList& params, QStringView name,
                   Rows rows, RowReader* reader);
    bool runOnce(const QString& text, const QVariantList& params, Rows rows, RowReader* reader,
                 Outcome& outcome, QSqlError& error);
    bool runOnDriver(const QString& text, const QVariantList& params, Rows rows, Outcome& outcome,
                     QSqlError& error);
    bool runPrepared(const QString& text, const QVariantList& params, Outcome& outcome, QSqlError& error);
    bool schemaSeenCurrent(const QString& text, QSqlError& error);
    QStringList tableColumns(const QString& hospitalName);
    static bool readOutcome(QSqlQuery& q, Outcome& outcome, QSqlError& error);
    static bool readOutcome(QSqlQuery& q, const QSqlRecord& record, Outcome& outcome, QSqlError& error);
    // The text as this engine runs it; each text is rewritten once.
    QString rewritten(const QString& sql);
    void forgetStatements();
    bool connectionLost(const QSqlError& error);
    void openSqlite(Missing missing);
    // The profile's libpq options with this connection's connect time-out.
    QString pgOptions() const;
    void applyTimeout();
    [[noreturn]] void fail(const QString& statement, const QSqlError& error, bool lost);

    Profile m_profile;
    QString m_name;
    QSqlDatabase m_db;
    int m_commandTimeout = 0;
    int m_connectTimeout = 0;
    int m_cursorLocation = 2;
    bool m_inTransaction = false;
    StatementHook m_hook;
    std::function<void()> m_committedHook;
    StatementCache m_statements;
    NativeStatements m_native;
    QHash<QString, QString> m_rewritten;
    QHash<QString, qint64> m_schemaVersions;          // SQLite: each schema's version when last read
    QHash<QString, QStringList> m_everyColumnSchemas; // SQLite: what a "SELECT *" text reads
    QSet<QString> m_schemasFixed; // SQLite: the schemas this transaction has read (and so keeps)
    QHash<QString, QStringList> m_tableColumns; // hasColumn's answers for this session
    QHash<QString, bool> m_callable;            // mayCall's answers for this session
    LeadingWrite* m_lead = nullptr;
    std::unique_ptr<CallThread> m_callThread;
    std::atomic_bool m_retryWithheld = false;

    friend class LeadingWrite;
};

// Rolls back unless commit() was called: a save never leaves one statement committed
// without the other.
class Transaction final
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

// PostgreSQL: writes that ride in front of the connection's next SELECT, INSERT, UPDATE or
// DELETE, as its common table expressions (`with` is "name AS (...), ..."), their values
// bound before its own: two writes in one statement, one round trip. They stand or fall
// with that statement. Withdrawn at the end of the scope if no statement took them.
class LeadingWrite final
{
public:
    enum class State
    {
        Waiting, // no statement has taken it yet
        Ran,
        Failed // the statement that carried it failed (its own part or this one)
    };
    LeadingWrite(Connection& connection, QString with, QVariantList values);
    ~LeadingWrite();
    LeadingWrite(const LeadingWrite&) = delete;
    LeadingWrite& operator=(const LeadingWrite&) = delete;
    State state() const { return m_state; }

private:
    friend class Connection;
    Connection& m_connection;
    QString m_with;
    QVariantList m_values;
    State m_state = State::Waiting;
};

} // namespace db
