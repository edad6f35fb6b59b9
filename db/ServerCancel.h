#pragma once

#include "db/Engine.h"

#include <QByteArray>
#include <QStringView>
#include <atomic>
#include <memory>

class QSqlDatabase;
struct pg_result;

namespace db {

// The engine's own way to stop a statement that runs on another thread, taken from a
// connection's driver handle before the statement starts.
// Promises:
// - request() may be called from any thread and returns at once: PostgreSQL gets a cancel
//   request through the connection's cancel handle (sent from a thread of its own, since it
//   opens a connection of its own to a server that may not answer); SQLite is interrupted;
// - abandon() makes a call that waits on a server that does not answer even a cancel return:
//   PostgreSQL's socket is shut, so libpq reports the connection lost and the next statement
//   reopens it. SQLite never waits on a server; ODBC supports neither (its time-out is the DSN's);
// - while it lives, PostgreSQL's warnings are watched for the one a COMMIT gives when its
//   wait for a synchronous standby is cancelled: the transaction is committed on this server.
class ServerCancel final
{
public:
    ServerCancel(QSqlDatabase& database, Engine engine);
    ~ServerCancel();
    ServerCancel(const ServerCancel&) = delete;
    ServerCancel& operator=(const ServerCancel&) = delete;

    // Whether the engine of this open connection can stop a statement.
    static bool available(QSqlDatabase& database, Engine engine);
    void request();
    // SQLite's interrupt reaches only the statements running at that moment, so a cancelled call
    // is interrupted again until it ends; PostgreSQL's request is sent once (abandon() follows).
    void remind();
    // True when there was a connection to give up.
    bool abandon();
    // Whether the server said that a COMMIT stopped waiting for its standby.
    bool commitUnconfirmed() const { return m_commitUnconfirmed.load(); }

    // The warning of a COMMIT whose wait for a synchronous standby was cancelled (by a cancel
    // request, a statement time-out, or the backend's termination), by its severity (not
    // translated), SQLSTATE and primary message. The message is the only sign that names the
    // standby; a server that speaks another language is taken at its COMMIT's word: saved.
    static bool isUnconfirmedCommit(QStringView severity, QStringView sqlState, QStringView message);

private:
    static void noticed(void* self, const pg_result* result);

    QSqlDatabase& m_database;
    Engine m_engine;
    void* m_handle = nullptr; // PGconn* or sqlite3*
    std::shared_ptr<void> m_pgCancel;
    int m_socket = -1;
    QByteArray m_peer; // the server's address, as the socket saw it when taken
    void (*m_previousReceiver)(void*, const pg_result*) = nullptr;
    std::atomic_bool m_commitUnconfirmed = false;
};

} // namespace db
