#pragma once

#include "vitals/Sign.h"
#include "vitals/Taking.h"

#include <QDateTime>
#include <QList>

namespace vitals {

// One plotted value: the leading number of a stored text, at its taking's time.
struct TrendPoint
{
    QDateTime time;
    double value = 0;
    qsizetype taking = 0; // index into the takings the trend was built from
};

// The points of one sign, oldest first. A stored text with no leading number, or a
// taking of unknown time, is left out (the flowsheet's table still shows it).
QList<TrendPoint> trendOf(const QList<Taking>& takings, Sign sign);

} // namespace vitals
