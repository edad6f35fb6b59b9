// The early warning score against the published NEWS2 chart: every parameter at each edge of
// each band, both SpO2 scales on air and on oxygen, each consciousness level, mixed takings
// with their risk and monitoring, and takings with a parameter missing.
#include "vitals/EarlyWarning.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using vitals::Consciousness;
using vitals::Parameter;
using vitals::Risk;
using vitals::ScoreInput;
using vitals::Spo2Scale;

namespace {

// A taking that scores 0 on every parameter.
ScoreInput normal()
{
    // Each value here sits in its 0 band: respiration 16, SpO2 97 on scale 1, air, systolic 120,
    // pulse 70, alert and 37.0. A row that changes one field therefore scores that field alone.
    return {.respirationRate = 16,
            .spo2 = 97,
            .onOxygen = false,
            .systolic = 120,
            .pulse = 70,
            .consciousness = Consciousness::Alert,
            .temperature = 37.0,
            .scale = Spo2Scale::One};
}

void setValue(ScoreInput& in, Parameter parameter, double value)
{
    switch (parameter) {
    case Parameter::RespirationRate:
        in.respirationRate = value;
        break;
    case Parameter::SpO2:
        in.spo2 = value;
        break;
    case Parameter::SystolicPressure:
        in.systolic = value;
        break;
    case Parameter::PulseRate:
        in.pulse = value;
        break;
    case Parameter::Temperature:
        in.temperature = value;
        break;
    // These two parameters are not numbers, and QFAIL records a failure and returns. They are
    // covered by airOrOxygen and consciousness instead.
    case Parameter::AirOrOxygen:
    case Parameter::Consciousness:
        QFAIL("not a measured value");
    }
}

// Adds one bandEdges row in that test's column order. The row is named by parameter, value, scale
// number and air or oxygen, so a failing row says which case it was.
void edge(Parameter parameter, double value, int score, Spo2Scale scale = Spo2Scale::One, bool oxygen = false)
{
    // arg(double) uses the shortest form, so 35.1 prints as "35.1" and 8.0 as "8".
    const QString name = u"%1 %2 scale %3 %4"_s.arg(vitals::parameterName(parameter))
                             .arg(value)
                             .arg(static_cast<int>(scale))
                             .arg(oxygen ? u"oxygen"_s : u"air"_s);
    // newRow takes a C string, so the tag is passed through UTF-8.
    QTest::newRow(name.toUtf8().constData()) << parameter << value << scale << oxygen << score;
}

} // namespace

class tst_EarlyWarning final : public QObject
{
    Q_OBJECT

private slots:
    void bandEdges_data();
    void bandEdges();
    void airOrOxygen_data();
    void airOrOxygen();
    void consciousness_data();
    void consciousness();
    void mixedTakings_data();
    void mixedTakings();
    void missingParameter_data();
    void missingParameter();
    void bandsCoverEveryValue();
};

// Each row sets one parameter at a band edge; bandEdges places that value in normal(), so the
// expected score is the edge's band.
void tst_EarlyWarning::bandEdges_data()
{
    QTest::addColumn<Parameter>("parameter");
    // The value is a double for every parameter, so temperature edges such as 35.1 share the
    // column with whole counts.
    QTest::addColumn<double>("value");
    QTest::addColumn<Spo2Scale>("scale");
    QTest::addColumn<bool>("oxygen");
    QTest::addColumn<int>("score");

    // Respiration rate: ≤8 3, 9–11 1, 12–20 0, 21–24 2, ≥25 3.
    for (auto [value, score] :
         {std::pair{8.0, 3}, {9.0, 1}, {11.0, 1}, {12.0, 0}, {20.0, 0}, {21.0, 2}, {24.0, 2}, {25.0, 3}})
        edge(Parameter::RespirationRate, value, score);
    // SpO2 scale 1, the same on air and on oxygen: ≤91 3, 92–93 2, 94–95 1, ≥96 0.
    for (bool oxygen : {false, true})
        for (auto [value, score] :
             {std::pair{91.0, 3}, {92.0, 2}, {93.0, 2}, {94.0, 1}, {95.0, 1}, {96.0, 0}, {100.0, 0}})
            edge(Parameter::SpO2, value, score, Spo2Scale::One, oxygen);
    // SpO2 scale 2 below the target, the same on air and on oxygen: ≤83 3, 84–85 2, 86–87 1,
    // 88–92 0.
    for (bool oxygen : {false, true})
        for (auto [value, score] :
             {std::pair{83.0, 3}, {84.0, 2}, {85.0, 2}, {86.0, 1}, {87.0, 1}, {88.0, 0}, {92.0, 0}})
            edge(Parameter::SpO2, value, score, Spo2Scale::Two, oxygen);
    // Above the target: on air ≥93 scores 0; on oxygen 93–94 1, 95–96 2, ≥97 3.
    for (auto [value, score] : {std::pair{93.0, 0}, {94.0, 0}, {96.0, 0}, {97.0, 0}, {100.0, 0}})
        edge(Parameter::SpO2, value, score, Spo2Scale::Two, false);
    // On oxygen, scale 2 scores again above 92: 97 there scores 3, where on air it scores 0.
    for (auto [value, score] : {std::pair{93.0, 1}, {94.0, 1}, {95.0, 2}, {96.0, 2}, {97.0, 3}, {100.0, 3}})
        edge(Parameter::SpO2, value, score, Spo2Scale::Two, true);
    // Systolic: ≤90 3, 91–100 2, 101–110 1, 111–219 0, ≥220 3.
    for (auto [value, score] : {std::pair{90.0, 3},
                                {91.0, 2},
                                {100.0, 2},
                                {101.0, 1},
                                {110.0, 1},
                                {111.0, 0},
                                {219.0, 0},
                                {220.0, 3}})
        edge(Parameter::SystolicPressure, value, score);
    // Pulse: ≤40 3, 41–50 1, 51–90 0, 91–110 1, 111–130 2, ≥131 3.
    for (auto [value, score] : {std::pair{40.0, 3},
                                {41.0, 1},
                                {50.0, 1},
                                {51.0, 0},
                                {90.0, 0},
                                {91.0, 1},
                                {110.0, 1},
                                {111.0, 2},
                                {130.0, 2},
                                {131.0, 3}})
        edge(Parameter::PulseRate, value, score);
    // Temperature: ≤35.0 3, 35.1–36.0 1, 36.1–38.0 0, 38.1–39.0 1, ≥39.1 2.
    for (auto [value, score] : {std::pair{35.0, 3},
                                {35.1, 1},
                                {36.0, 1},
                                {36.1, 0},
                                {38.0, 0},
                                {38.1, 1},
                                {39.0, 1},
                                {39.1, 2},
                                {40.2, 2}})
        edge(Parameter::Temperature, value, score);
}

void tst_EarlyWarning::bandEdges()
{
    QFETCH(Parameter, parameter);
    QFETCH(double, value);
    QFETCH(Spo2Scale, scale);
    QFETCH(bool, oxygen);
    QFETCH(int, score);

    // Only the tested field, the scale and the oxygen flag differ from normal(), so the total
    // isolates one score.
    ScoreInput in = normal();
    in.scale = scale;
    in.onOxygen = oxygen;
    setValue(in, parameter, value);
    const vitals::EarlyWarning result = vitals::earlyWarningOf(in);
    QCOMPARE(result.score(parameter), std::optional(score));
    // Every other parameter scores 0, oxygen itself 2.
    QCOMPARE(result.total(), std::optional(score + (oxygen ? 2 : 0)));
}

void tst_EarlyWarning::airOrOxygen_data()
{
    QTest::addColumn<bool>("oxygen");
    QTest::addColumn<int>("score");
    QTest::addColumn<Risk>("risk");
    QTest::newRow("air") << false << 0 << Risk::Low;
    // Oxygen scores 2, not 3, so on its own it is no red score and the risk stays low.
    QTest::newRow("oxygen") << true << 2 << Risk::Low;
}

// Only the air-or-oxygen field differs from normal(), so its score is the whole total.
void tst_EarlyWarning::airOrOxygen()
{
    QFETCH(bool, oxygen);
    QFETCH(int, score);
    QFETCH(Risk, risk);
    ScoreInput in = normal();
    in.onOxygen = oxygen;
    const vitals::EarlyWarning result = vitals::earlyWarningOf(in);
    QCOMPARE(result.score(Parameter::AirOrOxygen), std::optional(score));
    QCOMPARE(result.total(), std::optional(score));
    QCOMPARE(result.risk(), std::optional(risk));
}

void tst_EarlyWarning::consciousness_data()
{
    QTest::addColumn<Consciousness>("level");
    // The letter must map both ways: the lowered letter gives the level, and the level gives back
    // the capital.
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<int>("score");
    QTest::addColumn<Risk>("risk");
    QTest::addColumn<bool>("asks");
    // Any level below Alert is a single red score on its own: low-medium, reviewed hourly.
    QTest::newRow("alert") << Consciousness::Alert << QChar(u'A') << 0 << Risk::Low << false;
    QTest::newRow("new confusion") << Consciousness::Confusion << QChar(u'C') << 3 << Risk::LowMedium << true;
    QTest::newRow("voice") << Consciousness::Voice << QChar(u'V') << 3 << Risk::LowMedium << true;
    QTest::newRow("pain") << Consciousness::Pain << QChar(u'P') << 3 << Risk::LowMedium << true;
    QTest::newRow("unresponsive") << Consciousness::Unresponsive << QChar(u'U') << 3 << Risk::LowMedium
                                  << true;
}

void tst_EarlyWarning::consciousness()
{
    QFETCH(Consciousness, level);
    QFETCH(QChar, letter);
    QFETCH(int, score);
    QFETCH(Risk, risk);
    QFETCH(bool, asks);
    ScoreInput in = normal();
    // The letter is lowered before lookup, so lowercase input maps to the same level.
    in.consciousness = vitals::consciousnessOfLetter(letter.toLower());
    QCOMPARE(in.consciousness, std::optional(level));
    QCOMPARE(vitals::letterOf(level), letter);
    const vitals::EarlyWarning result = vitals::earlyWarningOf(in);
    // All other fields score 0, so the level's score is the total.
    QCOMPARE(result.score(Parameter::Consciousness), std::optional(score));
    QCOMPARE(result.total(), std::optional(score));
    QCOMPARE(result.risk(), std::optional(risk));
    QCOMPARE(result.asksForResponse(), asks);
}

void tst_EarlyWarning::mixedTakings_data()
{
    QTest::addColumn<ScoreInput>("in");
    QTest::addColumn<int>("total");
    QTest::addColumn<Risk>("risk");
    QTest::addColumn<QString>("monitoring");
    // This is the interval in minutes: 720 for 12-hourly, 360 for 4–6-hourly, 60 for hourly and 0
    // for continuous.
    QTest::addColumn<int>("dueWithinMinutes");
    QTest::addColumn<bool>("asks");

    QTest::newRow("all normal: 0") << normal() << 0 << Risk::Low << u"12-hourly"_s << 720 << false;
    // in carries over from row to row, and each row adds one change; in = normal() starts a new
    // chain.
    ScoreInput in = normal();
    in.respirationRate = 22; // 2
    in.pulse = 95;           // 1
    // 2 + 1 = 3 with no single 3 stays low and is monitored 4–6-hourly.
    QTest::newRow("3 without a red score") << in << 3 << Risk::Low << u"4–6-hourly"_s << 360 << false;
    in.temperature = 38.5; // 1
    // Adding temperature's 1 gives 4, the highest total that is still low.
    QTest::newRow("4: top of low") << in << 4 << Risk::Low << u"4–6-hourly"_s << 360 << false;

    in = normal();
    in.systolic = 88; // 3
    // Systolic 88 scores 3, and that single red score lifts a total of 3 to low-medium with hourly
    // review.
    QTest::newRow("single red score") << in << 3 << Risk::LowMedium << u"hourly"_s << 60 << true;
    in.pulse = 95; // 1
    QTest::newRow("red score in a 4") << in << 4 << Risk::LowMedium << u"hourly"_s << 60 << true;
    in.respirationRate = 22; // 2, total 6
    // 3 + 1 + 2 = 6 is medium by its total, whatever the red score.
    QTest::newRow("red score in a 6 is medium") << in << 6 << Risk::Medium << u"hourly"_s << 60 << true;

    in = normal();
    in.respirationRate = 22; // 2
    in.onOxygen = true;      // 2
    in.pulse = 95;           // 1
    // 2 + 2 + 1 = 5 reaches medium without any red score.
    QTest::newRow("5: medium") << in << 5 << Risk::Medium << u"hourly"_s << 60 << true;
    in.temperature = 38.5; // 1
    QTest::newRow("6: medium") << in << 6 << Risk::Medium << u"hourly"_s << 60 << true;
    in.systolic = 105; // 1
    // Systolic 105 adds 1 for a total of 7: high risk with continuous monitoring, so the interval
    // is 0.
    QTest::newRow("7: high") << in << 7 << Risk::High << u"continuous"_s << 0 << true;

    in = normal();
    in.respirationRate = 26;                 // 3
    in.spo2 = 90;                            // 3
    in.onOxygen = true;                      // 2
    in.pulse = 135;                          // 3
    in.consciousness = Consciousness::Voice; // 3
    in.temperature = 39.5;                   // 2
    in.systolic = 85;                        // 3
    // Every parameter is in its top band: 3 + 3 + 2 + 3 + 3 + 2 + 3 = 19.
    QTest::newRow("every parameter high: 19") << in << 19 << Risk::High << u"continuous"_s << 0 << true;

    // The same saturation on both scales: 97 % on oxygen is a red score on scale 2 only.
    in = normal();
    in.onOxygen = true; // 2
    // 97 is kept while only the scale and the oxygen flag change over the next rows.
    in.spo2 = 97;
    // SpO2 scores 0 on scale 1 and oxygen adds 2, for a total of 2. That alone moves monitoring
    // from 12-hourly to 4–6-hourly.
    QTest::newRow("97% on oxygen, scale 1") << in << 2 << Risk::Low << u"4–6-hourly"_s << 360 << false;
    in.scale = Spo2Scale::Two;
    // Scale 2 on oxygen scores 97 as 3, making 5 and medium risk.
    QTest::newRow("97% on oxygen, scale 2") << in << 5 << Risk::Medium << u"hourly"_s << 60 << true;
    in.onOxygen = false;
    QTest::newRow("97% on air, scale 2") << in << 0 << Risk::Low << u"12-hourly"_s << 720 << false;
    in.spo2 = 90;
    // On air, scale 2 puts 90 in its 88–92 band, which scores 0.
    QTest::newRow("90% on air, scale 2") << in << 0 << Risk::Low << u"12-hourly"_s << 720 << false;
    in.scale = Spo2Scale::One;
    // The same 90 on scale 1 is at or below 91, a red score of 3.
    QTest::newRow("90% on air, scale 1") << in << 3 << Risk::LowMedium << u"hourly"_s << 60 << true;
}

void tst_EarlyWarning::mixedTakings()
{
    QFETCH(ScoreInput, in);
    QFETCH(int, total);
    QFETCH(Risk, risk);
    QFETCH(QString, monitoring);
    QFETCH(int, dueWithinMinutes);
    QFETCH(bool, asks);

    const vitals::EarlyWarning result = vitals::earlyWarningOf(in);
    // Every field is set in these rows, so the score is complete and monitoring() can be
    // dereferenced.
    QVERIFY(result.complete());
    QCOMPARE(result.total(), std::optional(total));
    QCOMPARE(result.risk(), std::optional(risk));
    QCOMPARE(result.monitoring()->text.toString(), monitoring);
    QCOMPARE(result.monitoring()->intervalMinutes, dueWithinMinutes);
    QCOMPARE(result.asksForResponse(), asks);
    // The summary joins the total, the risk name in lower case and the monitoring text. A total of
    // 7, for example, gives "NEWS2 7, ", the lowered risk name, then " risk, monitoring
    // continuous".
    QCOMPARE(result.summary(), u"NEWS2 %1, %2 risk, monitoring %3"_s.arg(total).arg(
                                   vitals::riskName(risk).toLower(), monitoring));
}

void tst_EarlyWarning::missingParameter_data()
{
    QTest::addColumn<ScoreInput>("in");
    QTest::addColumn<QString>("summary");

    ScoreInput in = normal();
    // reset() marks a field as not recorded.
    in.respirationRate.reset();
    QTest::newRow("respiration rate") << in << u"No score, missing: Respiration rate"_s;
    in = normal();
    in.onOxygen.reset();
    QTest::newRow("air or oxygen") << in << u"No score, missing: Air or oxygen"_s;
    in = normal();
    in.consciousness.reset();
    in.temperature.reset();
    QTest::newRow("two") << in << u"No score, missing: Consciousness, Temperature"_s;
    // A red score elsewhere does not make a partial sum a score.
    in = normal();
    in.systolic = 80;
    in.spo2.reset();
    in.pulse.reset();
    QTest::newRow("with a red score") << in << u"No score, missing: SpO2, Pulse"_s;
    // An empty input names all seven parameters in chart order; the SpO2 scale is not one of them.
    QTest::newRow("nothing recorded") << ScoreInput{}
                                      << u"No score, missing: Respiration rate, SpO2, Air or oxygen, "
                                         u"Systolic pressure, Pulse, Consciousness, Temperature"_s;
}

void tst_EarlyWarning::missingParameter()
{
    QFETCH(ScoreInput, in);
    QFETCH(QString, summary);
    const vitals::EarlyWarning result = vitals::earlyWarningOf(in);
    // Any missing parameter leaves total, risk and monitoring empty and asks for no response.
    QVERIFY(!result.complete());
    QVERIFY(!result.total());
    QVERIFY(!result.risk());
    QVERIFY(!result.monitoring());
    QVERIFY(!result.asksForResponse());
    QCOMPARE(result.summary(), summary);
}

// The flowsheet shades its charts from these bands: each set starts below any value and
// reaches above any, in order.
void tst_EarlyWarning::bandsCoverEveryValue()
{
    using vitals::Bands;
    // There are seven sets because SpO2 scale 2 needs two: above the target it scores differently
    // on air and on oxygen.
    for (Bands bands :
         {Bands::RespirationRate, Bands::Spo2Scale1, Bands::Spo2Scale2OnAir, Bands::Spo2Scale2OnOxygen,
          Bands::SystolicPressure, Bands::PulseRate, Bands::Temperature}) {
        const auto set = vitals::bandsOf(bands);
        QVERIFY(set.size() >= 4);
        // The last band reaches Unbounded, so no value falls past the end.
        QCOMPARE(set.back().upTo, vitals::Unbounded);
        // Each upTo is strictly above the one before, so the bands run in order with no repeat.
        for (size_t i = 1; i < set.size(); ++i)
            QVERIFY(set[i - 1].upTo < set[i].upTo);
    }
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_EarlyWarning)
#include "tst_earlywarning.moc"
