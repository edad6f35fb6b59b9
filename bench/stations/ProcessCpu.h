#pragma once

#include <QList>
#include <QtGlobal>
#include <optional>

namespace stations {

// CPU time of processes, read from /proc (Linux): user and system time, in seconds.
namespace ProcessCpu {

// This process and the children it has waited for (the worker processes of a run).
double self();
// A server and all its processes: the postmaster's own time, that of the backends it has waited
// for, and that of the backends alive now, so that backends which end during a run still count.
double serverTree(qint64 postmasterPid);
// The postmaster of the backend with this process id; nullopt when /proc does not show it (a
// server on another machine or in another process namespace).
std::optional<qint64> postmasterOf(qint64 backendPid);
// The processes whose parent is `pid` now.
QList<qint64> childrenOf(qint64 pid);

} // namespace ProcessCpu

} // namespace stations
