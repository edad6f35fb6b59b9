#pragma once

#include "vitals/EarlyWarning.h"
#include "vitals/Observations.h"
#include "vitals/Taking.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ward {

// How the score moved from the taking before to the latest.
enum class Trend
{
    Unknown, // fewer than two scored takings
    Up,
    Down,
    Same
};

// "↑", "↓", "→", or nothing.
QString arrowOf(Trend trend);

// One admitted patient as the ward board shows it.
struct BoardPatient
{
    QString idNum;
    QString room;
    QString name; // "LAST, First"
    QDateTime admitted;
    // The latest taking and the one before, with their observations; none when not taken.
    std::optional<vitals::Taking> latest;
    std::optional<vitals::Taking> before;
    vitals::Observations latestObservations;
    vitals::Observations beforeObservations;
    // Something of this patient kept at this station: a draft, or a save waiting to be sent.
    bool kept = false;

    vitals::EarlyWarning latestScore() const;
    Trend trend() const;
    // When the next observations are due by the chart's frequency. A patient without a
    // taking, or whose latest taking has no score, is due an hour after it (or after
    // admission): an incomplete set is completed, not left for twelve hours.
    // Invalid under continuous monitoring, which is never "due".
    QDateTime nextDue() const;
    bool isOverdue(const QDateTime& now) const;
};

// Overdue first, then the highest risk, the highest score, then by room and name.
void sortForBoard(QList<BoardPatient>& patients, const QDateTime& now);

} // namespace ward
