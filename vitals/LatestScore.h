#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace vitals {

// What an admission's latest taking scored on the early warning chart, and the responses the
// nurses recorded to it, as a printed record shows them.
struct LatestScore
{
    QString summary;       // "NEWS2 6, medium risk, monitoring hourly", or what is missing for one
    QStringList responses; // "NEWS2 6 (medium): Escalated to: doctor – …, by Reyes, Maria on …"

    // Nothing where the admission has no taking, or the database records no observations.
    static LatestScore of(db::Connection& connection, const QString& idNum);
};

} // namespace vitals
