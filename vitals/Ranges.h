#pragma once

#include "vitals/Sign.h"

#include <QString>

#include <optional>

namespace vitals {

// The ranges a value is checked against as it is typed. One table serves the entry
// question, the flowsheet's marks and the chart's shaded bands.
struct Range
{
    Sign sign;
    double low; // -infinity: no lower bound
    double high;

    bool contains(double value) const { return value >= low && value <= high; }
    bool hasLowerBound() const;
    // "70-200", or "up to 100" without a lower bound: how a confirmation records it.
    QString text() const;
    // "Temperature 41.1 °C is outside 35–41 °C. Is it correct?": what the nurse is
    // asked about a value outside the range.
    QString question(double value) const;
};

// No range for O2 saturation: its box has never asked a question.
std::optional<Range> rangeOf(Sign sign);

// A stored or typed text whose leading number lies outside its sign's range. A text
// with no number at all is not a value and is never outside.
bool outsideRange(Sign sign, QStringView text);

} // namespace vitals
