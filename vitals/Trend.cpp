/*
 * Turns the stored texts of one sign into chart points, sorted oldest first, each keeping the
 * index of the taking it came from. A text is plotted only when no digit follows the place where
 * endOfLeadingNumber stops.
 */
#include "vitals/Trend.h"

#include "vitals/LeadingNumber.h"

#include <algorithm>

namespace vitals {
namespace {

// Where the leading number ends, read as leadingNumber reads it: blanks, digits and one point.
qsizetype endOfLeadingNumber(QStringView text)
{
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point)
            point = true;
        else if (c != u' ' && !(c.isDigit() && c.unicode() < 128))
            return i;
    }
    return text.size();
}

} // namespace

std::optional<double> plottedNumber(QStringView text)
{
    // Traced: "1.2.3" stops at index 3, where the second point ends the number; the rest ".3"
    // holds a digit, so nothing is plotted.
    const QStringView rest = text.mid(endOfLeadingNumber(text));
    if (std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return numberIn(text);
}

QList<TrendPoint> trendOf(const QList<Taking>& takings, Sign sign)
{
    QList<TrendPoint> points;
    for (qsizetype i = 0; i < takings.size(); ++i) {
        const std::optional<double> value = plottedNumber(takings[i].text(sign));
        if (value && takings[i].time.isValid())
            points.append({takings[i].time, takings[i].time.toMSecsSinceEpoch(), *value, i});
    }
    // Stable, so takings of the same millisecond keep their order in the list.
    std::stable_sort(points.begin(), points.end(),
                     [](const TrendPoint& a, const TrendPoint& b) { return a.msecs < b.msecs; });
    return points;
}

} // namespace vitals
