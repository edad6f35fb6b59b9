#pragma once

#include "vitals/Sign.h"
#include "vitals/Taking.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace vitals {

// One plotted value: the leading number of a stored text, at its taking's time.
struct TrendPoint
{
    QDateTime time;
    qint64 msecs = 0; // the time since the epoch, worked out once: local times are dear to convert
    double value = 0;
    qsizetype taking = 0; // index into the takings the trend was built from
};

// The number a stored text is plotted at: its leading number, unless another digit
// follows after something that is no part of it ("9'8", "1.2.3"): such a text is a slip
// whose value nobody can read, and a chart must not show it as 9 or 1.2. A number
// followed by words or a unit ("38.2 axil", "95%") is plotted.
std::optional<double> plottedNumber(QStringView text);

// The points of one sign, oldest first. A stored text with no plotted number, or a
// taking of unknown time, is left out (the flowsheet's table still shows it).
QList<TrendPoint> trendOf(const QList<Taking>& takings, Sign sign);

} // namespace vitals
