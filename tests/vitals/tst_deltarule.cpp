// The delta rule: a typed value against this patient's previous taking, per sign and
// bound, and every reason it asks nothing; the bounds' overrides in the settings file.
#include "components/SessionSettings.h"
#include "vitals/DeltaRule.h"
#include "vitals/Ranges.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using vitals::DeltaLimits;
using vitals::Sign;
using vitals::Taking;

namespace {

// Ages in the rows are measured from this fixed moment, which is passed to deltaQuestion as the
// current time.
const QDateTime Now(QDate(2026, 12, 13), QTime(12, 0));

// The previous taking every row compares against has pulse 80, temperature 37.0, respiratory 18,
// O2 97 and pressure 120/80; the typed values are chosen from these, so pulse 111 is +31.
Taking takingAt(const QDateTime& time)
{
    return {.marker = u"3"_s,
            .time = time,
            .employeeCode = u"N1001"_s,
            .nurse = {},
            .bloodPressure = u"120/80"_s,
            .temperature = u"37.0"_s,
            .pulseRate = u"80"_s,
            .respiratoryRate = u"18"_s,
            .o2Saturation = u"97"_s};
}

} // namespace

class tst_DeltaRule final : public QObject
{
    Q_OBJECT

private slots:
    // The settings file of a home of the test's own.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path())); }
    // Clears both overrides after each test, because settingsOverrideTheTable returns early on a
    // failed check and would otherwise leave them in force for later tests.
    void cleanup()
    {
        for (QStringView key : {u"Vitals/DeltaPulseRate", u"Vitals/DeltaMaxAgeHours"})
            components::SessionSettings::write(key, {});
    }

    void asks_data();
    void asks();
    void questionReadsAsANurseWouldSayIt();
    void settingsOverrideTheTable();
    void rangeTableIsOneSource();

private:
    // initTestCase points XDG_CONFIG_HOME at this directory, which QTemporaryDir removes when the
    // test object is destroyed.
    QTemporaryDir m_home;
};

void tst_DeltaRule::asks_data()
{
    QTest::addColumn<Sign>("sign");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("previousText"); // replaces the sign's stored text; "-" keeps it
    QTest::addColumn<int>("hoursAgo");         // -1: no previous taking
    QTest::addColumn<bool>("asked");
    QTest::addColumn<double>("bound");

    // Each sign at its bound (no question) and just beyond it, both ways.
    QTest::newRow("temperature +1.5") << Sign::Temperature << u"38.5"_s << u"-"_s << 4 << false << 1.5;
    // 38.6 is 1.6 above 37.0, which is past the bound. The row above differs by exactly 1.5 and
    // asks nothing, so a difference equal to the bound passes.
    QTest::newRow("temperature +1.6") << Sign::Temperature << u"38.6"_s << u"-"_s << 4 << true << 1.5;
    QTest::newRow("temperature -1.6") << Sign::Temperature << u"35.4"_s << u"-"_s << 4 << true << 1.5;
    QTest::newRow("pulse +30") << Sign::PulseRate << u"110"_s << u"-"_s << 4 << false << 30.0;
    QTest::newRow("pulse +31") << Sign::PulseRate << u"111"_s << u"-"_s << 4 << true << 30.0;
    QTest::newRow("pulse -31") << Sign::PulseRate << u"49"_s << u"-"_s << 4 << true << 30.0;
    QTest::newRow("respiratory +10") << Sign::RespiratoryRate << u"28"_s << u"-"_s << 4 << false << 10.0;
    QTest::newRow("respiratory +11") << Sign::RespiratoryRate << u"29"_s << u"-"_s << 4 << true << 10.0;
    QTest::newRow("systolic +40") << Sign::Systolic << u"160"_s << u"-"_s << 4 << false << 40.0;
    QTest::newRow("systolic -41") << Sign::Systolic << u"79"_s << u"-"_s << 4 << true << 40.0;
    // asks() rewrites the stored pressure to "120 sitting". Typing 170 still asks against bound
    // 40, so a value without a diastolic part still yields a systolic to compare.
    QTest::newRow("systolic of a one-box value") << Sign::Systolic << u"170"_s << u"-"_s << 4 << true << 40.0;
    // A fall of 60 from the stored 80 asks nothing, because diastolic has no delta bound; the 0.0
    // here is never checked.
    QTest::newRow("diastolic: no bound") << Sign::Diastolic << u"20"_s << u"-"_s << 4 << false << 0.0;
    // O2 saturation: only a drop counts.
    QTest::newRow("O2 drop of 5") << Sign::O2Saturation << u"92"_s << u"-"_s << 4 << false << 5.0;
    QTest::newRow("O2 drop of 6") << Sign::O2Saturation << u"91"_s << u"-"_s << 4 << true << 5.0;
    // The stored saturation becomes 91, so typing 100 is a rise, and a rise asks nothing.
    QTest::newRow("O2 rise of 10") << Sign::O2Saturation << u"100"_s << u"91"_s << 4 << false << 5.0;
    // The percent sign is read past: 88 is a drop of 9 from 97.
    QTest::newRow("O2 typed with a percent sign")
        << Sign::O2Saturation << u"88%"_s << u"-"_s << 4 << true << 5.0;

    // Nothing to compare with.
    QTest::newRow("no previous taking") << Sign::PulseRate << u"150"_s << u"-"_s << -1 << false << 30.0;
    // At exactly 72 hours the previous taking still counts, but one hour more makes it too old to
    // compare.
    QTest::newRow("previous 72 hours ago") << Sign::PulseRate << u"150"_s << u"-"_s << 72 << true << 30.0;
    QTest::newRow("previous 73 hours ago") << Sign::PulseRate << u"150"_s << u"-"_s << 73 << false << 30.0;
    QTest::newRow("previous not a number")
        << Sign::PulseRate << u"150"_s << u"irregular"_s << 4 << false << 30.0;
    QTest::newRow("previous empty") << Sign::PulseRate << u"150"_s << u""_s << 4 << false << 30.0;
    // Only the leading 80 is read, so 150 asks; the question still reports the whole stored text.
    QTest::newRow("previous with text after it")
        << Sign::PulseRate << u"150"_s << u"80 irregular"_s << 4 << true << 30.0;
    QTest::newRow("typed nothing") << Sign::PulseRate << u""_s << u"-"_s << 4 << false << 30.0;
}

void tst_DeltaRule::asks()
{
    QFETCH(Sign, sign);
    QFETCH(QString, typed);
    QFETCH(QString, previousText);
    QFETCH(int, hoursAgo);
    QFETCH(bool, asked);
    QFETCH(double, bound);

    std::optional<Taking> previous;
    if (hoursAgo >= 0) {
        previous = takingAt(Now.addSecs(-3600 * hoursAgo));
        // Only this row alters the pressure, because previousText only ever replaces the pulse or
        // O2 text.
        if (QTest::currentDataTag() == QByteArrayLiteral("systolic of a one-box value"))
            previous->bloodPressure = u"120 sitting"_s;
        // Any value other than "-" replaces the O2 text on O2 rows and the pulse text on every
        // other row.
        if (previousText != u"-")
            (sign == Sign::O2Saturation ? previous->o2Saturation : previous->pulseRate) = previousText;
    }
    // Because cleanup clears the overrides, these are the table's own limits.
    const auto question = vitals::deltaQuestion(sign, typed, previous, Now, DeltaLimits::forSign(sign));
    QCOMPARE(question.has_value(), asked);
    if (question) {
        // A question carries the bound that fired and the sign's previous text as stored,
        // unparsed.
        QCOMPARE(question->bound, bound);
        QCOMPARE(question->previous, previous->text(sign));
    }
}

void tst_DeltaRule::questionReadsAsANurseWouldSayIt()
{
    // On the same day, four hours back, the question shows the time alone and the age in hours.
    const Taking previous = takingAt(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    const auto pulse =
        vitals::deltaQuestion(Sign::PulseRate, u"140", previous, Now, DeltaLimits::forSign(Sign::PulseRate));
    QVERIFY(pulse);
    QCOMPARE(pulse->text, u"Pulse rate was 80 /min at 08:00 (4 hours ago). Is 140 correct?"_s);

    // This taking is 24 h 45 min back, on the day before. The question adds the date to the time,
    // gives the age as 24 whole hours and prints 37.0 as 37.
    const Taking yesterday = takingAt(QDateTime(QDate(2026, 12, 12), QTime(11, 15)));
    const auto temperature = vitals::deltaQuestion(Sign::Temperature, u"39.2", yesterday, Now,
                                                   DeltaLimits::forSign(Sign::Temperature));
    QVERIFY(temperature);
    QCOMPARE(temperature->text, u"Temperature was 37 °C at 12 Dec 11:15 (24 hours ago). Is 39.2 correct?"_s);

    // A minute back, the age is given in minutes, in the singular; 90 is a drop of 7 from 97.
    const Taking recent = takingAt(Now.addSecs(-60));
    const auto o2 = vitals::deltaQuestion(Sign::O2Saturation, u"90", recent, Now,
                                          DeltaLimits::forSign(Sign::O2Saturation));
    QVERIFY(o2);
    QCOMPARE(o2->text, u"O2 saturation was 97 % at 11:59 (1 minute ago). Is 90 correct?"_s);
}

void tst_DeltaRule::settingsOverrideTheTable()
{
    // 100 hours is past the default 72-hour limit, and +20 is under the bound of 30, so nothing is
    // asked.
    const Taking previous = takingAt(Now.addSecs(-3600 * 100));
    QVERIFY(!vitals::deltaQuestion(Sign::PulseRate, u"100", previous, Now,
                                   DeltaLimits::forSign(Sign::PulseRate)));

    // Both overrides are needed: bound 15 makes +20 too large, and a 120-hour limit brings the
    // 100-hour-old taking back in.
    components::SessionSettings::write(u"Vitals/DeltaPulseRate", u"15"_s);
    components::SessionSettings::write(u"Vitals/DeltaMaxAgeHours", u"120"_s);
    // The same call now asks, so forSign reads the settings on each call rather than once.
    const auto question =
        vitals::deltaQuestion(Sign::PulseRate, u"100", previous, Now, DeltaLimits::forSign(Sign::PulseRate));
    QVERIFY(question);
    QCOMPARE(question->bound, 15.0);

    // A value that is no positive number leaves the table's bound in force.
    components::SessionSettings::write(u"Vitals/DeltaPulseRate", u"-3"_s);
    QCOMPARE(DeltaLimits::forSign(Sign::PulseRate).bound.value(), 30.0);
    components::SessionSettings::write(u"Vitals/DeltaPulseRate", u"fast"_s);
    QCOMPARE(DeltaLimits::forSign(Sign::PulseRate).bound.value(), 30.0);
}

void tst_DeltaRule::rangeTableIsOneSource()
{
    // The marks and bands read the same ranges as the entry question.
    QVERIFY(vitals::outsideRange(Sign::PulseRate, u"111"));
    // Only the leading 110 is read, and the top of the range counts as inside.
    QVERIFY(!vitals::outsideRange(Sign::PulseRate, u"110 regular"));
    QVERIFY(vitals::outsideRange(Sign::Systolic, u"69"));
    // Respiratory rate has only an upper limit, so 0 is inside.
    QVERIFY(!vitals::outsideRange(Sign::RespiratoryRate, u"0"));
    QVERIFY(!vitals::outsideRange(Sign::PulseRate, u"irregular")); // no number, no mark
    QVERIFY(!vitals::rangeOf(Sign::O2Saturation));
    QCOMPARE(vitals::rangeOf(Sign::Temperature)->text(), u"35-41"_s);
    QCOMPARE(vitals::rangeOf(Sign::RespiratoryRate)->text(), u"up to 100"_s);
}

QTEST_MAIN(tst_DeltaRule)
#include "tst_deltarule.moc"
