/*
 * Derives what the ward board shows for one patient from the latest two takings: the latest
 * early-warning score, its trend against the taking before, and when observations are next due. It
 * also sets the board order. sortForBoard builds every patient's sort key once, sorts the keys,
 * then moves the patients into that order by their saved indexes.
 */
#include "ward/BoardPatient.h"

#include <algorithm>
#include <tuple>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ward {
namespace {

// What an incomplete or missing set of observations waits for, at the longest.
constexpr int UnscoredMinutes = 60;

std::optional<int> totalOf(const std::optional<vitals::Taking>& taking,
                           const vitals::Observations& observations)
{
    if (!taking)
        return std::nullopt;
    return vitals::earlyWarningOf(*taking, observations).total();
}

// Higher ranks first: no score ranks below every risk.
int riskRank(const BoardPatient& patient)
{
    const std::optional<vitals::Risk> risk = patient.latestScore().risk();
    // Adding one lifts every risk above 0, which stands for no score; the sort key negates the
    // rank, so higher risks come first.
    return risk ? static_cast<int>(*risk) + 1 : 0;
}

} // namespace

QString arrowOf(Trend trend)
{
    switch (trend) {
    case Trend::Up:
        return u"↑"_s;
    case Trend::Down:
        return u"↓"_s;
    case Trend::Same:
        return u"→"_s;
    case Trend::Unknown:
        break;
    }
    return {};
}

vitals::EarlyWarning BoardPatient::latestScore() const
{
    return latest ? vitals::earlyWarningOf(*latest, latestObservations) : vitals::EarlyWarning{};
}

Trend BoardPatient::trend() const
{
    const std::optional<int> now = totalOf(latest, latestObservations);
    const std::optional<int> then = totalOf(before, beforeObservations);
    if (!now || !then)
        return Trend::Unknown;
    // Example: a latest total of 5 against 3 before gives Up, 3 against 3 gives Same, and a
    // missing score on either side gives Unknown.
    return *now > *then ? Trend::Up : *now < *then ? Trend::Down : Trend::Same;
}

QDateTime BoardPatient::nextDue() const
{
    if (!latest || !latest->time.isValid())
        return admitted.isValid() ? admitted.addSecs(UnscoredMinutes * 60) : QDateTime();
    const std::optional<vitals::Monitoring> monitoring = latestScore().monitoring();
    if (!monitoring)
        return latest->time.addSecs(UnscoredMinutes * 60);
    // An interval of 0 yields an invalid time, which isOverdue never counts as overdue.
    if (monitoring->intervalMinutes == 0)
        return {};
    // The interval is widened to qint64 before multiplying, so a large minute count cannot
    // overflow int.
    return latest->time.addSecs(qint64(monitoring->intervalMinutes) * 60);
}

bool BoardPatient::isOverdue(const QDateTime& now) const
{
    const QDateTime due = nextDue();
    return due.isValid() && due < now;
}

void sortForBoard(QList<BoardPatient>& patients, const QDateTime& now)
{
    // Each patient's place is worked out once (a score is not free), then the patients follow it.
    using Key = std::tuple<bool, int, int, QString, QString, qsizetype>;
    std::vector<Key> keys;
    keys.reserve(patients.size());
    for (qsizetype i = 0; i < patients.size(); ++i) {
        const BoardPatient& p = patients[i];
        // False sorts before true, so overdue patients lead. A missing total becomes -1 and then 1
        // after negation, so a score of 7 (-7) sorts ahead of no score. The index i is the final
        // tie-break, so equal patients keep their read order.
        keys.emplace_back(!p.isOverdue(now), -riskRank(p), -p.latestScore().total().value_or(-1), p.room,
                          p.name, i);
    }
    std::sort(keys.begin(), keys.end());
    QList<BoardPatient> sorted;
    sorted.reserve(patients.size());
    for (const Key& key : keys)
        sorted.append(std::move(patients[std::get<5>(key)]));
    patients = std::move(sorted);
}

} // namespace ward
