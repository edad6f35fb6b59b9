/*
 * Stops and restarts a local PostgreSQL server, or freezes and thaws its processes with signals.
 * The constructor finds the data folder, the program folder and the owner from the postmaster's
 * /proc entries. begin and end are then called in that order, with m_stopped carrying the frozen
 * pids from one to the other. pgCtl runs pg_ctl, as the owner when the bench runs as root.
 */
#include "bench/stations/ServerOutage.h"

#include "bench/stations/ProcessCpu.h"
#include "platform/AppError.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace stations {
namespace {

QString procLink(qint64 pid, const QString& name)
{
    return QFileInfo(u"/proc/%1/%2"_s.arg(pid).arg(name)).symLinkTarget();
}

} // namespace

ServerOutage::ServerOutage(qint64 postmasterPid, Kind kind)
    : m_postmaster(postmasterPid), m_kind(kind),
      // The postmaster runs in its data folder, from the folder of the server's programs.
      m_dataDir(procLink(postmasterPid, u"cwd"_s)),
      m_binDir(QFileInfo(procLink(postmasterPid, u"exe"_s)).absolutePath()),
      m_owner(QFileInfo(u"/proc/%1"_s.arg(postmasterPid)).ownerId())
{
    // The data folder is empty when the cwd link cannot be read, for example when the process is
    // gone or is not visible to this user.
    if (m_dataDir.isEmpty() || !QFileInfo::exists(m_binDir + u"/pg_ctl"_s))
        throw platform::AppError(
            u"The server's data folder and pg_ctl cannot be found from its process %1."_s.arg(postmasterPid));
}

void ServerOutage::begin()
{
    if (m_kind == Kind::Stopped) {
        pgCtl({u"-D"_s, m_dataDir, u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s});
        return;
    }
    // The postmaster first, so that it starts no process the list misses.
    m_stopped = {m_postmaster};
    if (::kill(static_cast<pid_t>(m_postmaster), SIGSTOP) != 0)
        throw platform::AppError(u"The server's process %1 cannot be stopped."_s.arg(m_postmaster));
    m_stopped += ProcessCpu::childrenOf(m_postmaster);
    // Index 0 is the postmaster, which is already stopped. The result for each backend is ignored,
    // so a backend that ended after the listing does not stop the outage.
    for (qsizetype i = 1; i < m_stopped.size(); ++i)
        ::kill(static_cast<pid_t>(m_stopped.at(i)), SIGSTOP);
}

void ServerOutage::end()
{
    if (m_kind == Kind::Stopped) {
        // restart starts a stopped server with the options it last ran with (postmaster.opts).
        const QFileInfo data(m_dataDir);
        // The log goes beside the data folder: a data folder of /srv/pg/data logs to
        // /srv/pg/data.log.
        pgCtl({u"-D"_s, m_dataDir, u"-l"_s, data.absolutePath() + u'/' + data.fileName() + u".log"_s, u"-w"_s,
               u"restart"_s});
        return;
    }
    for (const qint64 pid : std::as_const(m_stopped))
        ::kill(static_cast<pid_t>(pid), SIGCONT);
    // Cleared so that a second end() sends no signals.
    m_stopped.clear();
}

// As the server's owner: pg_ctl refuses to run as root.
void ServerOutage::pgCtl(const QStringList& arguments) const
{
    QString program = m_binDir + u"/pg_ctl"_s;
    QStringList args = arguments;
    // Only a root bench switches user, by running runuser -u name -- pg_ctl with the arguments. A
    // server owned by root, or a bench not running as root, runs pg_ctl directly.
    if (::geteuid() == 0 && m_owner != 0) {
        const passwd* owner = ::getpwuid(m_owner);
        if (!owner)
            throw platform::AppError(u"The server's owner (user %1) is not known here."_s.arg(m_owner));
        args = QStringList{u"-u"_s, QString::fromLocal8Bit(owner->pw_name), u"--"_s, program} + args;
        program = u"runuser"_s;
    }
    QProcess process;
    process.start(program, args);
    // The wait lasts two minutes at most. A timeout, a crash or a non-zero exit all throw, naming
    // the action (the last argument, stop or restart) and pg_ctl's error output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw platform::AppError(u"pg_ctl %1 failed: %2"_s.arg(
            arguments.last(), QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
}

} // namespace stations
