#pragma once

#include "bench/stations/StationLoad.h"

#include <QStringList>

namespace db {
class Connection;
}

namespace stations {

// What the database holds after a load run, against what the stations saw.
struct IntegrityReport
{
    qint64 savesSeen = 0;             // saves the stations saw succeed
    qint64 keptSeen = 0;              // of those, kept in a station's outbox first
    qint64 missing = 0;               // seen saved, not there
    qint64 duplicated = 0;            // seen saved, there more than once
    qint64 committedThoughFailed = 0; // reported failed, yet both halves are there
    qint64 admissionsChecked = 0;
    qint64 markerFaults = 0;            // admissions whose Markers repeat or leave a gap
    qint64 profileVitalsMismatches = 0; // profile not from the latest taking's save, or one half only
    // With the history:
    qint64 revisionFaults = 0; // admissions whose revisions repeat a number or leave a gap
    qint64 unrevisioned = 0;   // seen saved, yet not in exactly one revision
    QStringList examples;      // a few of the faults, for the report

    bool clean() const
    {
        return missing == 0 && duplicated == 0 && markerFaults == 0 && profileVitalsMismatches == 0 &&
               revisionFaults == 0 && unrevisioned == 0;
    }
};

// Reads this run's rows (marked with the run id) back and checks them; with the history,
// the revisions of the admissions the run saved too.
IntegrityReport checkIntegrity(db::Connection& connection, const QString& runId,
                               const QList<SaveOutcome>& saves, bool history = false);

} // namespace stations
