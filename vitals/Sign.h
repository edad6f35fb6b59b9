#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace vitals {

// The signs a taking records. Systolic and diastolic are the two halves of the stored
// blood pressure; the others are one column each.
enum class Sign
{
    Systolic,
    Diastolic,
    Temperature,
    PulseRate,
    RespiratoryRate,
    O2Saturation
};

inline constexpr std::array<Sign, 6> AllSigns{Sign::Systolic,  Sign::Diastolic,       Sign::Temperature,
                                              Sign::PulseRate, Sign::RespiratoryRate, Sign::O2Saturation};

struct SignInfo
{
    Sign sign;
    QStringView key;  // as stored in confirmations and named in settings
    QStringView name; // as a nurse reads it in a question
    QStringView unit; // after a value, "" when none
};

const SignInfo& infoOf(Sign sign);
// "41.1 °C", "80 /min": a value as a question names it.
QString withUnit(Sign sign, double value);
// The sign stored under `key` (SignInfo::key); false when no sign has that key.
bool signOfKey(QStringView key, Sign& sign);

} // namespace vitals
