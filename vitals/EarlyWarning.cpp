/*
 * Scores a set of vital-sign observations against a banded chart and derives a total, a risk
 * level, a monitoring interval and a one-line summary. earlyWarningOf looks each value up in its
 * band set and stores one optional score per parameter, leaving unanswered ones empty. total,
 * risk, monitoring, asksForResponse and summary all build on complete(), so one missing parameter
 * yields no total, risk or monitoring. Each band set is a contiguous run of rows in one flat
 * table, located by bandsOf.
 */
#include "vitals/EarlyWarning.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// One chart row: the band set it belongs to, and that band's upper limit and score.
struct ChartRow
{
    Bands bands;
    Band band;
};

// The published NEWS2 chart (Royal College of Physicians, 2017), one row per band, each
// set's bands in order of value.
constexpr std::array Chart{
    ChartRow{Bands::RespirationRate, {8, 3}},
    ChartRow{Bands::RespirationRate, {11, 1}},
    ChartRow{Bands::RespirationRate, {20, 0}},
    ChartRow{Bands::RespirationRate, {24, 2}},
    ChartRow{Bands::RespirationRate, {Unbounded, 3}},
    ChartRow{Bands::Spo2Scale1, {91, 3}},
    ChartRow{Bands::Spo2Scale1, {93, 2}},
    ChartRow{Bands::Spo2Scale1, {95, 1}},
    ChartRow{Bands::Spo2Scale1, {Unbounded, 0}},
    ChartRow{Bands::Spo2Scale2OnAir, {83, 3}},
    ChartRow{Bands::Spo2Scale2OnAir, {85, 2}},
    ChartRow{Bands::Spo2Scale2OnAir, {87, 1}},
    ChartRow{Bands::Spo2Scale2OnAir, {Unbounded, 0}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {83, 3}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {85, 2}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {87, 1}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {92, 0}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {94, 1}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {96, 2}},
    ChartRow{Bands::Spo2Scale2OnOxygen, {Unbounded, 3}},
    ChartRow{Bands::SystolicPressure, {90, 3}},
    ChartRow{Bands::SystolicPressure, {100, 2}},
    ChartRow{Bands::SystolicPressure, {110, 1}},
    ChartRow{Bands::SystolicPressure, {219, 0}},
    ChartRow{Bands::SystolicPressure, {Unbounded, 3}},
    ChartRow{Bands::PulseRate, {40, 3}},
    ChartRow{Bands::PulseRate, {50, 1}},
    ChartRow{Bands::PulseRate, {90, 0}},
    ChartRow{Bands::PulseRate, {110, 1}},
    ChartRow{Bands::PulseRate, {130, 2}},
    ChartRow{Bands::PulseRate, {Unbounded, 3}},
    ChartRow{Bands::Temperature, {35.0, 3}},
    ChartRow{Bands::Temperature, {36.0, 1}},
    ChartRow{Bands::Temperature, {38.0, 0}},
    ChartRow{Bands::Temperature, {39.0, 1}},
    ChartRow{Bands::Temperature, {Unbounded, 2}},
};

// The chart scores any oxygen 2 and any level below Alert 3.
constexpr int OxygenScore = 2;
constexpr int NotAlertScore = 3;
// A single parameter scoring this much lifts a total under 5 from low to low-medium risk in
// risk().
constexpr int RedScore = 3;

// The chart's bands as a table that can be spanned: the Band halves of Chart's rows.
constexpr std::array<Band, Chart.size()> ChartBands = [] {
    // Copied out at compile time because each Band in Chart sits beside its Bands field, so a span
    // cannot cover the bands directly.
    std::array<Band, Chart.size()> bands{};
    for (size_t i = 0; i < Chart.size(); ++i)
        bands[i] = Chart[i].band;
    return bands;
}();

Bands spo2Bands(Spo2Scale scale, bool onOxygen)
{
    // Scale 1 ignores the air/oxygen answer; only scale 2 has separate on-air and on-oxygen bands.
    if (scale == Spo2Scale::One)
        return Bands::Spo2Scale1;
    return onOxygen ? Bands::Spo2Scale2OnOxygen : Bands::Spo2Scale2OnAir;
}

std::optional<int> scoreOf(Bands bands, std::optional<double> value)
{
    // An absent value leaves the parameter's score empty, which marks it missing.
    if (!value)
        return std::nullopt;
    return scoreIn(bands, *value);
}

} // namespace

QString parameterName(Parameter parameter)
{
    switch (parameter) {
    case Parameter::RespirationRate:
        return u"Respiration rate"_s;
    case Parameter::SpO2:
        return u"SpO2"_s;
    case Parameter::AirOrOxygen:
        return u"Air or oxygen"_s;
    case Parameter::SystolicPressure:
        return u"Systolic pressure"_s;
    case Parameter::PulseRate:
        return u"Pulse"_s;
    case Parameter::Consciousness:
        return u"Consciousness"_s;
    case Parameter::Temperature:
        return u"Temperature"_s;
    }
    // Reached only for a value outside the enum's listed cases.
    return {};
}

QChar letterOf(Consciousness level)
{
    // Indexes by the enum's value, so the enumerators must stay in the order A, C, V, P, U.
    return u"ACVPU"_s.at(static_cast<int>(level));
}

std::optional<Consciousness> consciousnessOfLetter(QChar letter)
{
    // toUpper makes the lookup case-insensitive; a letter outside the five yields none.
    const qsizetype at = u"ACVPU"_s.indexOf(letter.toUpper());
    if (at < 0)
        return std::nullopt;
    return AllConsciousness[static_cast<size_t>(at)];
}

QString nameOf(Consciousness level)
{
    // Kept in the same order as the letters, since both are indexed by the enum value.
    static const std::array<QString, AllConsciousness.size()> names{u"Alert"_s, u"New confusion"_s,
                                                                    u"Voice"_s, u"Pain"_s, u"Unresponsive"_s};
    return names[static_cast<size_t>(level)];
}

std::span<const Band> bandsOf(Bands bands)
{
    // The second search starts at the first match and stops at the first row of another set, so
    // each set's rows must stay adjacent in Chart.
    const auto first =
        std::find_if(Chart.begin(), Chart.end(), [bands](const ChartRow& r) { return r.bands == bands; });
    const auto last =
        std::find_if(first, Chart.end(), [bands](const ChartRow& r) { return r.bands != bands; });
    return std::span(ChartBands)
        .subspan(static_cast<size_t>(first - Chart.begin()), static_cast<size_t>(last - first));
}

int scoreIn(Bands bands, double value)
{
    // Takes the first band whose limit is at or above the value, so limits are inclusive: systolic
    // 105 passes 90 and 100 and scores 1 at 110, pulse 90 scores 0, and temperature 35.05 falls in
    // the 36.0 band.
    for (const Band& band : bandsOf(bands))
        if (value <= band.upTo)
            return band.score;
    return bandsOf(bands).back().score; // not a number: NaN compares false everywhere
}

double stepOf(Bands bands)
{
    return bands == Bands::Temperature ? 0.1 : 1.0;
}

QString riskName(Risk risk)
{
    switch (risk) {
    case Risk::Low:
        return u"Low"_s;
    case Risk::LowMedium:
        return u"Low-medium"_s;
    case Risk::Medium:
        return u"Medium"_s;
    case Risk::High:
        return u"High"_s;
    }
    return {};
}

EarlyWarning earlyWarningOf(const ScoreInput& in)
{
    EarlyWarning result;
    auto set = [&result](Parameter p, std::optional<int> score) {
        // Indexed by the Parameter value, so scores holds one slot per parameter in enum order.
        result.scores[static_cast<size_t>(p)] = score;
    };
    set(Parameter::RespirationRate, scoreOf(Bands::RespirationRate, in.respirationRate));
    // Scale 2 scores a saturation above 92 % only on oxygen, so without the air/oxygen
    // answer a scale-2 SpO2 is read as on air: the AirOrOxygen parameter is missing anyway.
    set(Parameter::SpO2, scoreOf(spo2Bands(in.scale, in.onOxygen.value_or(false)), in.spo2));
    // Left empty when the air/oxygen answer is unknown, which keeps the warning incomplete.
    if (in.onOxygen)
        set(Parameter::AirOrOxygen, *in.onOxygen ? OxygenScore : 0);
    set(Parameter::SystolicPressure, scoreOf(Bands::SystolicPressure, in.systolic));
    set(Parameter::PulseRate, scoreOf(Bands::PulseRate, in.pulse));
    // An unanswered consciousness level likewise gets no score rather than 0.
    if (in.consciousness)
        set(Parameter::Consciousness, *in.consciousness == Consciousness::Alert ? 0 : NotAlertScore);
    set(Parameter::Temperature, scoreOf(Bands::Temperature, in.temperature));
    return result;
}

QList<Parameter> EarlyWarning::missing() const
{
    QList<Parameter> names;
    // Listed in AllParameters order, which the summary's missing list follows.
    for (Parameter p : AllParameters)
        if (!score(p))
            names.append(p);
    return names;
}

std::optional<int> EarlyWarning::total() const
{
    if (!complete())
        return std::nullopt;
    int sum = 0;
    for (const std::optional<int>& s : scores)
        sum += *s;
    return sum;
}

std::optional<Risk> EarlyWarning::risk() const
{
    const std::optional<int> sum = total();
    if (!sum)
        return std::nullopt;
    // 7 or more is high and 5 or 6 medium; below 5 a single 3 gives low-medium, e.g. consciousness
    // Voice (3) plus pulse 95 (1) totals 4 and is low-medium.
    if (*sum >= 7)
        return Risk::High;
    if (*sum >= 5)
        return Risk::Medium;
    // total() succeeded, so every slot holds a score when it is read here.
    const bool anyRed = std::any_of(scores.begin(), scores.end(), [](auto s) { return *s == RedScore; });
    return anyRed ? Risk::LowMedium : Risk::Low;
}

std::optional<Monitoring> EarlyWarning::monitoring() const
{
    const std::optional<Risk> level = risk();
    if (!level)
        return std::nullopt;
    switch (*level) {
    case Risk::Low:
        // "4–6-hourly": due at the latest after six hours.
        return *total() == 0 ? Monitoring{u"12-hourly", 12 * 60} : Monitoring{u"4–6-hourly", 6 * 60};
    case Risk::LowMedium:
    case Risk::Medium:
        return Monitoring{u"hourly", 60};
    case Risk::High:
        return Monitoring{u"continuous", 0};
    }
    return std::nullopt;
}

bool EarlyWarning::asksForResponse() const
{
    const std::optional<Risk> level = risk();
    // True for low-medium, medium and high; false for low or an incomplete score.
    return level && *level != Risk::Low;
}

QString EarlyWarning::summary() const
{
    if (!complete()) {
        QStringList names;
        for (Parameter p : missing())
            names.append(parameterName(p));
        // For example "No score, missing: Air or oxygen, Consciousness".
        return u"No score, missing: %1"_s.arg(names.join(u", "));
    }
    // A complete set totalling 5 gives "NEWS2 5, medium risk, monitoring hourly".
    return u"NEWS2 %1, %2 risk, monitoring %3"_s.arg(*total()).arg(riskName(*risk()).toLower(),
                                                                   monitoring()->text.toString());
}

} // namespace vitals
