/*
 * Decides whether a typed vital sign differs enough from the patient's previous taking to ask the
 * nurse to confirm it. forSign builds per-sign limits from a built-in table with settings
 * overrides. deltaQuestion applies them to the previous taking and the typed text, returning the
 * question, the bound and the previous stored text when the change exceeds the bound.
 */
#include "vitals/DeltaRule.h"

#include "components/SessionSettings.h"
#include "vitals/LeadingNumber.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

struct DeltaRow
{
    Sign sign;
    double bound;
    bool dropOnly;
    QStringView settingKey;
};

// A sign absent from this table gets no bound, so deltaQuestion never asks about it.
constexpr std::array<DeltaRow, 5> DeltaTable{{
    {Sign::Temperature, 1.5, false, u"Vitals/DeltaTemperature"},
    {Sign::PulseRate, 30, false, u"Vitals/DeltaPulseRate"},
    {Sign::RespiratoryRate, 10, false, u"Vitals/DeltaRespiratoryRate"},
    {Sign::Systolic, 40, false, u"Vitals/DeltaSystolic"},
    {Sign::O2Saturation, 5, true, u"Vitals/DeltaO2Saturation"},
}};
constexpr double DefaultMaxAgeHours = 72;
constexpr auto MaxAgeKey = u"Vitals/DeltaMaxAgeHours";

QString whenText(const QDateTime& then, const QDateTime& now)
{
    const QLocale english(QLocale::English);
    const QString at = then.date() == now.date() ? english.toString(then, u"HH:mm"_s)
                                                 : english.toString(then, u"d MMM HH:mm"_s);
    // Clamped at zero so a previous time later than now reads "0 minutes ago".
    const qint64 minutes = std::max<qint64>(0, then.secsTo(now) / 60);
    // Under an hour counts minutes, otherwise whole hours rounded down: 150 minutes gives "2
    // hours", 60 gives "1 hour" with no plural s.
    const qint64 count = minutes < 60 ? minutes : minutes / 60;
    const QString unit = minutes < 60 ? u"minute"_s : u"hour"_s;
    return u"%1 (%2 %3%4 ago)"_s.arg(at).arg(count).arg(unit, count == 1 ? QString() : u"s"_s);
}

} // namespace

DeltaLimits DeltaLimits::forSign(Sign sign)
{
    DeltaLimits limits;
    // The age limit is read for every sign, whether or not the sign has a bound.
    limits.maxAgeHours = components::SessionSettings::positiveNumber(MaxAgeKey, DefaultMaxAgeHours);
    const auto row = std::find_if(DeltaTable.begin(), DeltaTable.end(),
                                  [sign](const DeltaRow& candidate) { return candidate.sign == sign; });
    if (row != DeltaTable.end()) {
        limits.bound = components::SessionSettings::positiveNumber(row->settingKey, row->bound);
        limits.dropOnly = row->dropOnly;
    }
    return limits;
}

std::optional<DeltaQuestion> deltaQuestion(Sign sign, QStringView typed,
                                           const std::optional<Taking>& previous, const QDateTime& now,
                                           const DeltaLimits& limits)
{
    if (!limits.bound || !previous || !previous->time.isValid())
        return std::nullopt;
    // Compared in seconds: with 72 hours, a taking exactly 259200 seconds old still asks.
    if (previous->time.secsTo(now) > limits.maxAgeHours * 3600)
        return std::nullopt;
    const std::optional<double> before = previous->number(sign);
    const std::optional<double> value = numberIn(typed);
    if (!before || !value)
        return std::nullopt;
    // For a drop-only sign a rise gives a negative change that never exceeds the bound: SpO2 97
    // then 91 is 6 and asks against 5, while 91 then 97 is -6 and does not.
    const double change = limits.dropOnly ? *before - *value : std::abs(*value - *before);
    // A change equal to the bound asks nothing: pulse 80 then 110 with bound 30 passes, 111 asks.
    if (change <= *limits.bound)
        return std::nullopt;
    return DeltaQuestion{.text = u"%1 was %2 at %3. Is %4 correct?"_s.arg(
                             infoOf(sign).name.toString(), withUnit(sign, *before),
                             whenText(previous->time, now), typed.trimmed().toString()),
                         .bound = *limits.bound,
                         .previous = previous->text(sign)};
}

} // namespace vitals
