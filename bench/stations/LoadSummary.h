#pragma once

#include "bench/stations/StationLoad.h"

#include <QString>

namespace stations {

// The figures of a run: per operation the count, throughput, p50/p95/p99/max latency
// in milliseconds, then the errors by kind. Plain text, one table.
QString summarise(const StationResult& result, double seconds, int stations);

// CPU seconds of the bench (with its worker processes) and of the server's processes; a
// negative server figure: not measured (SQLite, or a server whose processes are not visible).
struct CpuUse
{
    double client = 0;
    double server = -1;
    CpuUse operator-(const CpuUse& earlier) const
    {
        return {client - earlier.client, server < 0 || earlier.server < 0 ? -1.0 : server - earlier.server};
    }
};
// The CPU of a run per operation, successful or not, in milliseconds, client and server.
QString cpuPerOperation(const CpuUse& used, const StationResult& result);

// With the stations' outboxes: the saves kept, and how long after the server's return
// (`backAt`, milliseconds since the epoch) each station's outbox was empty, p50/p95/max.
QString outageSummary(const StationResult& result, qint64 backAt);

// The q-th quantile (0..1) of the values, nearest rank; 0 for none.
qint64 quantile(QList<qint64> values, double q);

} // namespace stations
