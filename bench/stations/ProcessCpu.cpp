/*
 * Reads the CPU time of processes from the Linux /proc stat files, in seconds. statFields splits a
 * process's stat line and cpuOf sums its tick fields; self and serverTree build on cpuOf, and
 * childrenOf finds a server's live processes by scanning /proc and asking postmasterOf for each
 * process's parent.
 */
#include "bench/stations/ProcessCpu.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace stations::ProcessCpu {
namespace {

// The fields of /proc/PID/stat after the command (which may hold spaces): state is the first.
QList<QByteArray> statFields(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // The command sits in parentheses and may hold spaces or ')', so the split starts after the
    // last ')', skipping it and the space that follows. A process that has ended gives an empty
    // list.
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : line.mid(end + 2).split(' ');
}

// Field numbers of proc(5) less 3 (pid, comm and state's own place).
constexpr int ParentField = 1;
constexpr int UserField = 11;
constexpr int ChildrenSystemField = 14;

double seconds(qint64 ticks)
{
    // For example, 250 ticks at 100 ticks per second give 2.5 s.
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// utime + stime, and cutime + cstime too when asked.
double cpuOf(qint64 pid, bool withWaitedChildren)
{
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() <= ChildrenSystemField)
        return 0;
    qint64 ticks = 0;
    // Fields 11 and 12 are the process's own user and system ticks; 13 and 14 add those of the
    // children it has waited for.
    for (int f = UserField; f <= (withWaitedChildren ? ChildrenSystemField : UserField + 1); ++f)
        ticks += fields.at(f).toLongLong();
    return seconds(ticks);
}

} // namespace

double self()
{
    return cpuOf(::getpid(), true);
}

std::optional<qint64> postmasterOf(qint64 backendPid)
{
    const QList<QByteArray> fields = statFields(backendPid);
    if (fields.size() <= ParentField)
        return std::nullopt;
    return fields.at(ParentField).toLongLong();
}

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // This skips entries that are not numbers, the parent itself, and processes that end
        // during the scan (these have no stat, so they give nullopt).
        if (isPid && pid != parent && postmasterOf(pid) == parent)
            children.append(pid);
    }
    return children;
}

double serverTree(qint64 postmasterPid)
{
    double total = cpuOf(postmasterPid, true);
    // Live backends add only their own time, not that of their own children.
    for (const qint64 pid : childrenOf(postmasterPid))
        total += cpuOf(pid, false);
    return total;
}

} // namespace stations::ProcessCpu
