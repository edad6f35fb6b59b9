#pragma once

#include <QDateTime>
#include <QObject>

namespace components {

// Whether the database server can be reached, as the session's last calls found it.
// The windows' database calls report here (a call that could not reach the server, or one that
// did); the status line, the lookups' messages and the outbox's sender read it and listen.
// It holds no connection and asks nothing of the server itself.
class ServerWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerWatch)

public:
    explicit ServerWatch(QObject* parent = nullptr);

    // A call reached the server (its answer may still have been a refusal).
    void reached();
    // A call could not reach the server (refused, lost, timed out) at `when`.
    void unreachable(const QDateTime& when);

    bool isReachable() const { return !m_unreachableSince.isValid(); }
    // When the server was first found unreachable in this outage; invalid while it is reachable.
    QDateTime unreachableSince() const { return m_unreachableSince; }

signals:
    // Every call that reached the server: a moment to send what waits for it.
    void serverReached();
    // The server went from reachable to unreachable, or back.
    void reachabilityChanged(bool reachable);

private:
    QDateTime m_unreachableSince;
};

} // namespace components
