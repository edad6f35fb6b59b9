#pragma once

#include "bench/stations/StationLoad.h"

#include <QString>

namespace stations {

// The figures of a run: per operation the count, throughput, p50/p95/p99/max latency
// in milliseconds, then the errors by kind. Plain text, one table.
QString summarise(const StationResult& result, double seconds, int stations);

// The q-th quantile (0..1) of the values, nearest rank; 0 for none.
qint64 quantile(QList<qint64> values, double q);

} // namespace stations
