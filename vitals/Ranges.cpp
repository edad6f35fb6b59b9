/*
 * Holds the limits typed values are checked against, one per sign, and the texts built from them.
 * rangeOf looks a sign up in the table, and outsideRange combines it with numberIn, so only a sign
 * with a range and a text holding a number can be flagged.
 */
#include "vitals/Ranges.h"

#include "vitals/LeadingNumber.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// Respiratory rate's lower bound; hasLowerBound compares against it, and text and question then
// name only the upper limit.
constexpr double NoLowerBound = -std::numeric_limits<double>::infinity();

constexpr std::array<Range, 5> Ranges{{
    {Sign::Systolic, 70, 200},
    {Sign::Diastolic, 50, 150},
    {Sign::Temperature, 35, 41},
    {Sign::PulseRate, 50, 110},
    {Sign::RespiratoryRate, NoLowerBound, 100},
}};

} // namespace

bool Range::hasLowerBound() const
{
    return low != NoLowerBound;
}

QString Range::text() const
{
    if (!hasLowerBound())
        return u"up to %1"_s.arg(high);
    return u"%1-%2"_s.arg(low).arg(high);
}

QString Range::question(double value) const
{
    // Temperature 41.1 gives "Temperature 41.1 °C is outside 35–41 °C. Is it correct?"; the unit
    // follows only the upper limit.
    const QString limits = hasLowerBound() ? u"outside %1–%2"_s.arg(low).arg(withUnit(sign, high))
                                           : u"above %1"_s.arg(withUnit(sign, high));
    return u"%1 %2 is %3. Is it correct?"_s.arg(infoOf(sign).name, withUnit(sign, value), limits);
}

std::optional<Range> rangeOf(Sign sign)
{
    const auto found =
        std::find_if(Ranges.begin(), Ranges.end(), [sign](const Range& range) { return range.sign == sign; });
    // Signs without an entry, O2 saturation here, have no range and are never outside.
    if (found == Ranges.end())
        return std::nullopt;
    return *found;
}

bool outsideRange(Sign sign, QStringView text)
{
    const std::optional<Range> range = rangeOf(sign);
    const std::optional<double> value = numberIn(text);
    return range && value && !range->contains(*value);
}

} // namespace vitals
