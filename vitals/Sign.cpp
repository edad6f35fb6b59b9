/*
 * Keeps each sign's stored key, readable name and unit in one table, and looks entries up either
 * by sign, for questions and units, or by stored key, to read back confirmations and settings.
 */
#include "vitals/Sign.h"

#include <algorithm>

namespace vitals {
namespace {

constexpr std::array<SignInfo, 6> Infos{{
    {Sign::Systolic, u"Systolic", u"Systolic pressure", u"mmHg"},
    {Sign::Diastolic, u"Diastolic", u"Diastolic pressure", u"mmHg"},
    {Sign::Temperature, u"Temperature", u"Temperature", u"°C"},
    {Sign::PulseRate, u"PulseRate", u"Pulse rate", u"/min"},
    {Sign::RespiratoryRate, u"RespiratoryRate", u"Respiratory rate", u"/min"},
    {Sign::O2Saturation, u"O2Saturation", u"O2 saturation", u"%"},
}};

} // namespace

const SignInfo& infoOf(Sign sign)
{
    return *std::find_if(Infos.begin(), Infos.end(),
                         [sign](const SignInfo& info) { return info.sign == sign; });
}

QString withUnit(Sign sign, double value)
{
    // Six significant digits with trailing zeros dropped: 41.10 gives "41.1", 80 gives "80".
    const QString number = QString::number(value, 'g', 6);
    const QStringView unit = infoOf(sign).unit;
    // An empty unit would leave the bare number, without a trailing space.
    return unit.isEmpty() ? number : number + u' ' + unit.toString();
}

bool signOfKey(QStringView key, Sign& sign)
{
    const auto found =
        std::find_if(Infos.begin(), Infos.end(), [key](const SignInfo& info) { return info.key == key; });
    // Keys match exactly, letter case included; on no match `sign` is left as the caller passed
    // it.
    if (found == Infos.end())
        return false;
    sign = found->sign;
    return true;
}

} // namespace vitals
