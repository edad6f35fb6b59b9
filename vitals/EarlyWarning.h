#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <limits>
#include <optional>
#include <span>

namespace vitals {

// The seven parameters of the National Early Warning Score 2, in the chart's order.
enum class Parameter
{
    RespirationRate,
    SpO2,
    AirOrOxygen,
    SystolicPressure,
    PulseRate,
    Consciousness,
    Temperature
};

inline constexpr std::array<Parameter, 7> AllParameters{
    Parameter::RespirationRate, Parameter::SpO2,          Parameter::AirOrOxygen, Parameter::SystolicPressure,
    Parameter::PulseRate,       Parameter::Consciousness, Parameter::Temperature};

// "Respiration rate": how the nurse reads a parameter's name.
QString parameterName(Parameter parameter);

// ACVPU: alert, new confusion, responds to voice, to pain, unresponsive.
enum class Consciousness
{
    Alert,
    Confusion,
    Voice,
    Pain,
    Unresponsive
};

inline constexpr std::array<Consciousness, 5> AllConsciousness{Consciousness::Alert, Consciousness::Confusion,
                                                               Consciousness::Voice, Consciousness::Pain,
                                                               Consciousness::Unresponsive};
// "A", "C", "V", "P", "U": as typed and stored.
QChar letterOf(Consciousness level);
std::optional<Consciousness> consciousnessOfLetter(QChar letter);
// "Alert", "New confusion", ...
QString nameOf(Consciousness level);

// Scale 2 is for a patient with a prescribed 88–92 % target (hypercapnic respiratory failure).
enum class Spo2Scale
{
    One = 1,
    Two = 2
};

// The band sets of the chart: SpO2 has three, as scale 2 scores differently on oxygen.
enum class Bands
{
    RespirationRate,
    Spo2Scale1,
    Spo2Scale2OnAir,
    Spo2Scale2OnOxygen,
    SystolicPressure,
    PulseRate,
    Temperature
};

// One band of the chart: the values above the band before it, up to `upTo` included, score
// `score`. At the chart's precision "35.1–36.0" is the band above 35.0 up to 36.0.
struct Band
{
    double upTo;
    int score;
};
inline constexpr double Unbounded = std::numeric_limits<double>::infinity();

// The bands of one set, lowest values first; the last one reaches Unbounded.
std::span<const Band> bandsOf(Bands bands);
// What a value scores in a band set.
int scoreIn(Bands bands, double value);
// The finest step the chart's values take in a set (0.1 °C, 1 for the others): a band
// "12–20" covers 11.5 to 20.5 when drawn.
double stepOf(Bands bands);

// What one taking gives the score; a parameter not recorded is none.
struct ScoreInput
{
    std::optional<double> respirationRate;
    std::optional<double> spo2;
    std::optional<bool> onOxygen;
    std::optional<double> systolic;
    std::optional<double> pulse;
    std::optional<Consciousness> consciousness;
    std::optional<double> temperature;
    Spo2Scale scale = Spo2Scale::One;
};

enum class Risk
{
    Low,
    LowMedium, // a single parameter scoring 3 on a low total
    Medium,
    High
};

// "Low", "Low-medium", "Medium", "High".
QString riskName(Risk risk);

// The minimum monitoring frequency the chart sets for a score.
struct Monitoring
{
    QStringView text;    // "12-hourly", "4–6-hourly", "hourly", "continuous"
    int intervalMinutes; // when the next taking is due at the latest; 0 for continuous
};

// The score of one taking: what each parameter scored and, only when none is missing, the total.
struct EarlyWarning
{
    std::array<std::optional<int>, AllParameters.size()> scores;

    std::optional<int> score(Parameter parameter) const { return scores[static_cast<size_t>(parameter)]; }
    QList<Parameter> missing() const;
    bool complete() const { return missing().isEmpty(); }
    // None while a parameter is missing: a partial sum is never shown as a score.
    std::optional<int> total() const;
    std::optional<Risk> risk() const;
    std::optional<Monitoring> monitoring() const;
    // Whether the score asks for the nurse's response on a save: medium, high, or a single 3.
    bool asksForResponse() const;
    // "NEWS2 6, medium risk, hourly"; "No score, missing: SpO2, Temperature".
    QString summary() const;
};

EarlyWarning earlyWarningOf(const ScoreInput& input);

} // namespace vitals
