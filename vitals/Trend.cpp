#include "vitals/Trend.h"

#include <algorithm>

namespace vitals {

QList<TrendPoint> trendOf(const QList<Taking>& takings, Sign sign)
{
    QList<TrendPoint> points;
    for (qsizetype i = 0; i < takings.size(); ++i) {
        const std::optional<double> value = takings[i].number(sign);
        if (value && takings[i].time.isValid())
            points.append({takings[i].time, *value, i});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const TrendPoint& a, const TrendPoint& b) { return a.time < b.time; });
    return points;
}

} // namespace vitals
