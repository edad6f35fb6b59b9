#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace stations {

// Takes a local PostgreSQL server away and brings it back, as a switch's restart or a
// fail-over does to a ward. Stopped: a fast shutdown (every session ends, new ones are
// refused), then a start with the options it ran with. Hanging: its processes stopped with
// SIGSTOP (connections stay open, nothing answers), then continued. The server is found
// from its postmaster: its data folder, its programs and its owner.
class ServerOutage final
{
public:
    enum class Kind
    {
        Stopped,
        Hanging
    };
    ServerOutage(qint64 postmasterPid, Kind kind);

    Kind kind() const { return m_kind; }
    // Each throws AppError when it cannot be done; end() returns once the server takes connections
    // again (Stopped) or its processes run (Hanging).
    void begin();
    void end();

private:
    void pgCtl(const QStringList& arguments) const;

    qint64 m_postmaster;
    Kind m_kind;
    QString m_dataDir;
    QString m_binDir;
    uint m_owner;
    QList<qint64> m_stopped; // Hanging: the processes stopped, continued at the end
};

} // namespace stations
