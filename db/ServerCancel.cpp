#include "db/ServerCancel.h"

#include "db/DriverHandle.h"

#include <QSqlDatabase>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

QString resultField(const PGresult* result, int field)
{
    return QString::fromUtf8(PQresultErrorField(result, field));
}

// The address of the far end of a socket, empty when it is none.
QByteArray peerOf(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (socket < 0 || ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(&address), static_cast<qsizetype>(length));
}

} // namespace

ServerCancel::ServerCancel(QSqlDatabase& database, Engine engine)
    : m_database(database), m_engine(engine), m_handle(driverHandle(database, engine))
{
    if (m_engine != Engine::PostgreSQL || !m_handle)
        return;
    auto* connection = static_cast<PGconn*>(m_handle);
    m_pgCancel = std::shared_ptr<void>(PQgetCancel(connection),
                                       [](void* cancel) { PQfreeCancel(static_cast<PGcancel*>(cancel)); });
    m_socket = PQsocket(connection);
    m_peer = peerOf(m_socket);
    m_previousReceiver = PQsetNoticeReceiver(connection, &ServerCancel::noticed, this);
}

bool ServerCancel::available(QSqlDatabase& database, Engine engine)
{
    return driverHandle(database, engine) != nullptr;
}

ServerCancel::~ServerCancel()
{
    // A connection reopened during the call is another one: the old handle is gone.
    if (m_engine == Engine::PostgreSQL && m_handle && driverHandle(m_database, m_engine) == m_handle)
        PQsetNoticeReceiver(static_cast<PGconn*>(m_handle), m_previousReceiver, nullptr);
}

void ServerCancel::request()
{
    if (!m_handle)
        return;
    if (m_engine == Engine::SQLite) {
        sqlite3_interrupt(static_cast<sqlite3*>(m_handle));
        return;
    }
    if (m_engine != Engine::PostgreSQL || !m_pgCancel)
        return;
    // The request opens a connection of its own; nobody waits for a server that does not answer.
    std::thread([cancel = m_pgCancel] {
        char error[256];
        PQcancel(static_cast<PGcancel*>(cancel.get()), error, sizeof error);
    }).detach();
}

void ServerCancel::remind()
{
    if (m_engine == Engine::SQLite && m_handle)
        sqlite3_interrupt(static_cast<sqlite3*>(m_handle));
}

bool ServerCancel::abandon()
{
    // libpq closes the socket itself once it sees it shut. A connection lost and reopened during
    // the call may have let the number go to another socket: only one to the same server is shut.
    return !m_peer.isEmpty() && peerOf(m_socket) == m_peer && ::shutdown(m_socket, SHUT_RDWR) == 0;
}

bool ServerCancel::isUnconfirmedCommit(QStringView severity, QStringView sqlState, QStringView message)
{
    // "canceling wait for synchronous replication due to user request", and "canceling the
    // wait ... and terminating connection due to administrator command".
    return severity == u"WARNING"_s && sqlState == u"01000"_s &&
           (message.startsWith(u"canceling wait for synchronous replication"_s) ||
            message.startsWith(u"canceling the wait for synchronous replication"_s));
}

void ServerCancel::noticed(void* self, const pg_result* result)
{
    auto* cancel = static_cast<ServerCancel*>(self);
    if (isUnconfirmedCommit(resultField(result, PG_DIAG_SEVERITY_NONLOCALIZED),
                            resultField(result, PG_DIAG_SQLSTATE),
                            resultField(result, PG_DIAG_MESSAGE_PRIMARY)))
        cancel->m_commitUnconfirmed = true;
    // libpq's own receiver hands the text to the driver's notice processor and ignores its argument.
    if (cancel->m_previousReceiver)
        cancel->m_previousReceiver(nullptr, result);
}

} // namespace db
