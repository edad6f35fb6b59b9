#pragma once

#include "db/Profile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

// The floors' own connections: the engine's client library (sqlite3's C API, libpq) and nothing
// of the program's, so that a floor is the bare work and cannot hide the program's waste.
namespace bare {

// A floor that cannot run: the engine's own words.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The four hospital files of a folder attached under their schema names to an in-memory
// database, with the durability the program asks for (WAL, synchronous FULL): what any program
// on these files must do.
class SqliteHospital final
{
public:
    explicit SqliteHospital(const QString& dir);
    ~SqliteHospital();
    SqliteHospital(const SqliteHospital&) = delete;
    SqliteHospital& operator=(const SqliteHospital&) = delete;

    sqlite3* handle() const { return m_db; }
    void exec(const QByteArray& sql);
    // Prepared once, finalised with the connection.
    sqlite3_stmt* prepare(const QByteArray& sql);
    // Steps a statement to its end and resets it; the rows are left to `row` (may be null).
    void run(sqlite3_stmt* statement, void (*row)(sqlite3_stmt*, void*) = nullptr, void* context = nullptr);

private:
    sqlite3* m_db = nullptr;
    QList<sqlite3_stmt*> m_statements;
};

// One libpq connection to the profile's server.
class PostgresServer final
{
public:
    explicit PostgresServer(const db::Profile& profile);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    pg_conn* handle() const { return m_conn; }
    // A statement without values, its result checked and dropped (BEGIN, COMMIT, SET).
    void exec(const char* sql);
    // Prepares a statement under a name, once.
    void prepare(const char* name, const QByteArray& sql);

private:
    pg_conn* m_conn = nullptr;
};

// Values as the bare floors send them: their texts in UTF-8.
QList<QByteArray> texts(const QVariantList& values);

// Either engine's bare connection to the profile's hospital, with statements in the program's
// words (Database..Table names, '?' placeholders) prepared once: a floor that runs the same
// statements as the program, and nothing else of it.
class Session final
{
public:
    explicit Session(const db::Profile& profile);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The statement's number for run().
    int prepare(const QString& statement);
    // Runs it with its values as texts and reads every value of every row as the engine gives
    // it; answers how many bytes those values were, so that none of them goes unread.
    qsizetype run(int statement, const QList<QByteArray>& values);
    // A statement without values and without rows (BEGIN, COMMIT).
    void exec(const char* sql);

private:
    db::Engine m_engine;
    std::unique_ptr<SqliteHospital> m_sqlite;
    std::unique_ptr<PostgresServer> m_postgres;
    QList<sqlite3_stmt*> m_statements; // SQLite; PostgreSQL's are named by their number
};

} // namespace bare
