#pragma once

#include "vitals/Sign.h"
#include "vitals/Taking.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vitals {

// How far a typed value may stray from this patient's previous taking before the nurse
// is asked. Defaults, overridable in the settings file ([Vitals] section):
//   DeltaTemperature=1.5 (°C), DeltaPulseRate=30 (/min), DeltaRespiratoryRate=10 (/min),
//   DeltaSystolic=40 (mmHg), DeltaO2Saturation=5 (points, a drop only),
//   DeltaMaxAgeHours=72 (an older previous taking asks nothing).
struct DeltaLimits
{
    std::optional<double> bound; // none: the sign has no delta check
    bool dropOnly = false;       // only a fall counts (O2 saturation)
    double maxAgeHours = 72;

    // The table's values for `sign`, with the settings file's overrides.
    static DeltaLimits forSign(Sign sign);
};

struct DeltaQuestion
{
    QString text;     // "Pulse rate was 80 /min at 08:00 (4 hours ago). Is 140 correct?"
    double bound = 0; // the bound exceeded
    QString previous; // the previous taking's stored text
};

// The question to ask for `typed`, or none: no previous taking, one older than the
// limit (or of unknown time), a text without a number on either side, or a change
// within the bound.
std::optional<DeltaQuestion> deltaQuestion(Sign sign, QStringView typed,
                                           const std::optional<Taking>& previous, const QDateTime& now,
                                           const DeltaLimits& limits);

} // namespace vitals
