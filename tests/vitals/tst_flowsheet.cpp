// The flowsheet of an admission whose takings hold every kind of stored value: both
// blood-pressure forms, text after a number, no number at all, empty boxes, values
// outside the ranges, confirmed values, Markers past 9; on SQLite and PostgreSQL.
#include "tests/support/TestDatabase.h"
#include "tests/vitals/VitalsFixture.h"
#include "vitals/Taking.h"
#include "vitals/Trend.h"
#include "vitals/widgets/FlowsheetWindow.h"
#include "vitals/widgets/ScoreColours.h"
#include "vitals/widgets/TrendChart.h"

#include <QAreaSeries>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

using namespace Qt::Literals::StringLiterals;
using vitals::FlowsheetWindow;
using vitalsfixture::Admission;

namespace {

// Eleven takings over two days, Markers 1 to 11; the table lists them newest first.
const QList<vitalsfixture::Row> Takings{
    {u"1"_s, u"2026-12-11 08:00:00.000"_s, u"120/80"_s, u"37.0"_s, u"80"_s, u"18"_s, u"97"_s, u"N1001"_s},
    {u"2"_s, u"2026-12-11 12:00:00.000"_s, u"130/85"_s, u"37.6"_s, u"88"_s, u"20"_s, u"96"_s, u"N1002"_s},
    {u"3"_s, u"2026-12-11 16:00:00.000"_s, u"125 sitting"_s, u"38.2 axil"_s, u"96"_s, u"22"_s, u"95%"_s,
     u"N1001"_s},
    {u"4"_s, u"2026-12-11 20:00:00.000"_s, u"210/120"_s, u"41.5"_s, u"130"_s, u"24"_s, u"90"_s, u"N1003"_s},
    {u"5"_s, u"2026-12-12 00:00:00.000"_s, u""_s, u""_s, u"refused"_s, u""_s, u""_s, u"N1003"_s},
    {u"6"_s, u"2026-12-12 04:00:00.000"_s, u"140/90"_s, u"38.0"_s, u"100"_s, u"20"_s, u"94"_s, u"N1002"_s},
    {u"7"_s, u"2026-12-12 08:00:00.000"_s, u"135/88"_s, u"37.8"_s, u"92"_s, u"19"_s, u"96"_s, u"N1001"_s},
    {u"8"_s, u"2026-12-12 12:00:00.000"_s, u"128/84"_s, u"37.4"_s, u"86"_s, u"18"_s, u"97"_s, u"N1001"_s},
    {u"9"_s, u"2026-12-12 16:00:00.000"_s, u"124/82"_s, u"37.2"_s, u"84"_s, u"18"_s, u"98"_s, u"N1002"_s},
    {u"10"_s, u"2026-12-12 20:00:00.000"_s, u"60/40"_s, u"34.5"_s, u"45"_s, u"8"_s, u"88"_s, u"N9999"_s},
    {u"11"_s, u"2026-12-13 00:00:00.000"_s, u"122/80"_s, u"37.1"_s, u"82"_s, u"18"_s, u"97"_s, u"N1003"_s},
};

// Row of a Marker in the table: newest (11) first.
int rowOf(int marker)
{
    return static_cast<int>(Takings.size()) - marker;
}

enum Column
{
    When,
    Nurse,
    BloodPressure,
    Temperature,
    Pulse,
    Respiration,
    O2,
    AirOrOxygen,
    Consciousness,
    Score
};

// A fresh hospital and the fixture's takings: the window reads as the hospital's runtime
// role (first), the takings are the owner's (second).
std::pair<std::unique_ptr<db::Connection>, std::unique_ptr<db::Connection>>
hospitalWithTakings(db::Engine engine)
{
    auto connection =
        testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    auto owner = testsupport::ownerConnection();
    vitalsfixture::addTakings(*owner, Admission, Takings);
    return {std::move(connection), std::move(owner)};
}

// The further observations of five takings, as another station saved them: Marker, air or
// oxygen, ACVPU, SpO2 scale.
void addObservations(db::Connection& owner)
{
    const QList<QStringList> rows{{u"4"_s, u"air"_s, u"A"_s, u"1"_s},
                                  {u"8"_s, u"air"_s, u"C"_s, u"1"_s},
                                  {u"9"_s, u"oxygen"_s, u"A"_s, u"2"_s},
                                  {u"10"_s, u"oxygen"_s, u"V"_s, u"1"_s},
                                  {u"11"_s, u"air"_s, u"A"_s, u"1"_s}};
    for (const QStringList& r : rows)
        owner.execute(
            u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, Consciousness, Spo2Scale, "
            u"EmployeeCode, RecordedAt) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {Admission, r[0], r[1], r[2], r[3], u"N1001"_s, u"2026-12-13T00:00:00Z"_s});
}

QList<QPointF> pointsOf(const vitals::TrendChart* chart, qsizetype series)
{
    return chart->series().at(series)->points();
}

QList<double> valuesOf(const QList<QPointF>& points)
{
    QList<double> values;
    for (const QPointF& p : points)
        values << p.y();
    return values;
}

// A fresh SQLite hospital holding these takings, and the flowsheet over them.
struct Sheet
{
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<FlowsheetWindow> window;
};

Sheet sheetOf(const QList<vitalsfixture::Row>& takings)
{
    Sheet sheet{testsupport::freshDatabase(db::Engine::SQLite), nullptr};
    vitalsfixture::addTakings(*sheet.connection, Admission, takings);
    sheet.window = std::make_unique<FlowsheetWindow>(
        *sheet.connection,
        FlowsheetWindow::Patient{.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
    return sheet;
}

qreal msecsOf(const QDateTime& time)
{
    return static_cast<qreal>(time.toMSecsSinceEpoch());
}

// The labels the value axis draws, bottom to top, in its own format.
QStringList tickLabels(const QValueAxis* axis)
{
    QStringList labels;
    const QByteArray format = axis->labelFormat().toLatin1();
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        for (qreal value = axis->tickAnchor(); value <= axis->max() + 1e-9; value += axis->tickInterval())
            if (value >= axis->min() - 1e-9)
                labels << QString::asprintf(format.constData(), value);
        return labels;
    }
    for (int i = 0; i < axis->tickCount(); ++i)
        labels << QString::asprintf(format.constData(),
                                    axis->min() + (axis->max() - axis->min()) * i / (axis->tickCount() - 1));
    return labels;
}

// Each chart's ticks are distinct round values, as many as its labels need.
void checkValueTicks(const vitals::TrendChart* chart)
{
    const QStringList labels = tickLabels(chart->valueAxis());
    const QString title = chart->chart()->title();
    QVERIFY2(labels.size() >= 2, qPrintable(title + u": "_s + labels.join(u", "_s)));
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
}

// The tooltip hovering each dot shows is that dot's own taking.
void checkTooltips(const vitals::TrendChart* chart)
{
    for (qsizetype s = 0; s < chart->dots().size(); ++s) {
        QScatterSeries* dots = chart->dots()[s];
        for (qsizetype p = 0; p < dots->count(); ++p) {
            const QPointF point = dots->at(static_cast<int>(p));
            emit dots->hovered(point, true);
            const QString when = QLocale(QLocale::English)
                                     .toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x())),
                                               u"d MMM yyyy HH:mm"_s);
            QVERIFY2(QToolTip::text().contains(when), qPrintable(QToolTip::text() + u" / "_s + when));
            QCOMPARE(QToolTip::text(), chart->pointText(s, p));
            emit dots->hovered(point, false);
        }
    }
}

} // namespace

class tst_Flowsheet final : public QObject
{
    Q_OBJECT

private slots:
    void everyKindOfTaking_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void everyKindOfTaking();
    void scoreOfEachTaking_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void scoreOfEachTaking();
    void anAdmissionWithoutTakings_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void anAdmissionWithoutTakings();
    void takingsMinutesApart();
    void plottedNumbers_data();
    void plottedNumbers();
    void unreadableValuesStayInTheTable();
    void timeOfEachStoredForm_data();
    void timeOfEachStoredForm();
};

void tst_Flowsheet::everyKindOfTaking()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const auto [connection, owner] = hospitalWithTakings(engine);
    // Taking 4's pulse was confirmed twice (range and delta); taking 10's temperature once.
    const QString insert = u"INSERT INTO Station..tbNurseVitalSignConfirmation (IDNum, Marker, VitalSign, "
                           u"ConfirmedValue, RuleName, Bound, PreviousValue, EmployeeCode, ConfirmedAt) "
                           u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    owner->execute(insert, {Admission, u"4"_s, u"PulseRate"_s, u"130"_s, u"range"_s, u"50-110"_s, QString(),
                            u"N1003"_s, u"2026-12-11T19:58:00Z"_s});
    owner->execute(insert, {Admission, u"4"_s, u"PulseRate"_s, u"130"_s, u"delta"_s, u"30"_s, u"96"_s,
                            u"N1003"_s, u"2026-12-11T19:58:30Z"_s});
    owner->execute(insert, {Admission, u"10"_s, u"Temperature"_s, u"34.5"_s, u"range"_s, u"35-41"_s,
                            QString(), u"N9999"_s, u"2026-12-12T19:59:00Z"_s});

    FlowsheetWindow window(*connection, {.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
    QTableWidget* table = window.table();

    // Every taking, newest first by the Marker as a number.
    QCOMPARE(table->rowCount(), Takings.size());
    for (const auto& taking : Takings) {
        const int row = rowOf(taking.marker.toInt());
        QCOMPARE(table->item(row, BloodPressure)->text(), taking.bp);
        QCOMPARE(table->item(row, Temperature)->text(), taking.temperature);
        QCOMPARE(table->item(row, Pulse)->text(), taking.pulse);
        QCOMPARE(table->item(row, Respiration)->text(), taking.resp);
        QCOMPARE(table->item(row, O2)->text(), taking.o2);
    }
    QCOMPARE(table->item(0, When)->text(), u"13 Dec 2026 00:00"_s);
    // The nurse by name; an employee code the file does not know shows as itself.
    QCOMPARE(table->item(rowOf(1), Nurse)->text(), u"Reyes, Maria"_s);
    QCOMPARE(table->item(rowOf(10), Nurse)->text(), u"N9999"_s);

    // Marks: outside the entry rules' ranges, either half of the blood pressure.
    const auto outside = [&](int marker, int column) {
        return table->item(rowOf(marker), column)->data(FlowsheetWindow::OutsideRangeRole).toBool();
    };
    QVERIFY(outside(4, BloodPressure));  // 210/120
    QVERIFY(outside(10, BloodPressure)); // 60/40
    QVERIFY(!outside(3, BloodPressure)); // "125 sitting"
    QVERIFY(outside(4, Temperature));
    QVERIFY(!outside(3, Temperature)); // "38.2 axil"
    QVERIFY(outside(4, Pulse));
    QVERIFY(!outside(5, Pulse)); // "refused": no number, no mark
    QVERIFY(!outside(5, Temperature));
    QVERIFY(!outside(10, Respiration)); // no lower bound
    QVERIFY(!outside(10, O2));          // no range for O2 saturation
    QVERIFY(table->item(rowOf(4), Temperature)->toolTip().contains(u"outside 35-41"_s));

    // Confirmations: marked, with who and when in the tooltip.
    const auto confirmed = [&](int marker, int column) {
        return table->item(rowOf(marker), column)->data(FlowsheetWindow::ConfirmedRole).toBool();
    };
    QVERIFY(confirmed(4, Pulse));
    QVERIFY(confirmed(10, Temperature));
    QVERIFY(!confirmed(4, Temperature));
    QVERIFY(!confirmed(3, Pulse));
    const QString tip = table->item(rowOf(4), Pulse)->toolTip();
    QVERIFY2(tip.contains(u"confirmed by Ramos, Ana"_s), qPrintable(tip));
    QVERIFY2(tip.contains(u"11 Dec 2026"_s), qPrintable(tip));
    QVERIFY2(tip.contains(u"changed by more than 30 from 96"_s), qPrintable(tip));
    QVERIFY(table->item(rowOf(10), Temperature)->toolTip().contains(u"confirmed by N9999"_s));

    // The charts: leading numbers only, oldest first; no number, no point.
    const QList<vitals::TrendChart*>& charts = window.charts();
    QCOMPARE(charts.size(), 5);
    const QList<double> temperature{37.0, 37.6, 38.2, 41.5, 38.0, 37.8, 37.4, 37.2, 34.5, 37.1};
    QCOMPARE(valuesOf(pointsOf(charts[0], 0)), temperature);
    const QList<double> pulse{80, 88, 96, 130, 100, 92, 86, 84, 45, 82};
    QCOMPARE(valuesOf(pointsOf(charts[1], 0)), pulse);
    QCOMPARE(pointsOf(charts[2], 0).size(), 10);
    // Blood pressure: two series; the one-box "125 sitting" is systolic only.
    QCOMPARE(charts[3]->series().size(), 2);
    const QList<double> systolic{120, 130, 125, 210, 140, 135, 128, 124, 60, 122};
    const QList<double> diastolic{80, 85, 120, 90, 88, 84, 82, 40, 80};
    QCOMPARE(valuesOf(pointsOf(charts[3], 0)), systolic);
    QCOMPARE(valuesOf(pointsOf(charts[3], 1)), diastolic);
    const QList<double> o2{97, 96, 95, 90, 94, 96, 97, 98, 88, 97};
    QCOMPARE(valuesOf(pointsOf(charts[4], 0)), o2);
    // Points are placed at their taking's time.
    const QList<QPointF> first = pointsOf(charts[0], 0);
    QCOMPARE(static_cast<qint64>(first.first().x()),
             QDateTime(QDate(2026, 12, 11), QTime(8, 0)).toMSecsSinceEpoch());
    // The hover text: value as stored, time, nurse; a confirmed value says who confirmed it.
    QCOMPARE(charts[0]->pointText(0, 2), u"Temperature: 38.2 axil °C\n11 Dec 2026 16:00\nReyes, Maria"_s);
    QVERIFY(charts[0]->pointText(0, 8).contains(u"confirmed by N9999"_s));
    for (const vitals::TrendChart* chart : charts) {
        checkTooltips(chart);
        checkValueTicks(chart);
    }

    // A ring round each confirmed value, on its point, and nowhere else.
    const QDateTime t4(QDate(2026, 12, 11), QTime(20, 0));
    const QDateTime t10(QDate(2026, 12, 12), QTime(20, 0));
    QCOMPARE(charts[1]->confirmedRings()->points(), (QList<QPointF>{{msecsOf(t4), 130}}));
    QCOMPARE(charts[0]->confirmedRings()->points(), (QList<QPointF>{{msecsOf(t10), 34.5}}));
    for (const qsizetype unconfirmed : {2, 3, 4})
        QCOMPARE(charts[unconfirmed]->confirmedRings()->count(), 0);

    // O2 saturation never reads above 100 %.
    QCOMPARE(charts[4]->valueAxis()->max(), 100.0);
    // The bands are the early warning chart's: a fever of 41.5 sits in a band scoring 2, not
    // in a green "normal" one; each band in its score's colour, light enough to read the line.
    QCOMPARE(charts[0]->bandScoreAt(41.5), std::optional(2));
    QCOMPARE(charts[0]->bandScoreAt(37.0), std::optional(0));
    QCOMPARE(charts[0]->bandScoreAt(35.0), std::optional(3));
    QCOMPARE(charts[0]->bandScoreAt(35.1), std::optional(1));
    QCOMPARE(charts[1]->bandScoreAt(130), std::optional(2));
    QCOMPARE(charts[2]->bandScoreAt(8), std::optional(3));
    // The blood pressure's chart shades the systolic bands; O2 saturation scale 1's.
    QCOMPARE(charts[3]->bands().size(), 5);
    QCOMPARE(charts[3]->bandScoreAt(60), std::optional(3));
    QCOMPARE(charts[3]->bandScoreAt(120), std::optional(0));
    QCOMPARE(charts[4]->bandScoreAt(88), std::optional(3));
    for (const vitals::TrendChart* chart : charts)
        for (const QAreaSeries* band : chart->bands()) {
            const int score = band->name().back().digitValue();
            QCOMPARE(band->brush().color().rgb(), vitals::scoreColour(score).rgb());
            QVERIFY2(band->brush().color().alpha() >= 60 && band->brush().color().alpha() < 200,
                     qPrintable(band->name()));
        }
}

void tst_Flowsheet::scoreOfEachTaking()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const auto [connection, owner] = hospitalWithTakings(engine);
    addObservations(*owner);

    FlowsheetWindow window(*connection, {.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
    QTableWidget* table = window.table();
    const auto cell = [&](int marker, int column) { return table->item(rowOf(marker), column); };
    // 4: resp 24 (2), SpO2 90 (3), pulse 130 (2), temp 41.5 (2): 9. 8: confusion alone: 3, a
    // red score. 9: 98 % on oxygen on scale 2 (3) and oxygen (2): 5. 10: everything but the
    // pulse (1) scores 3, oxygen 2: 18. 11: nothing scores.
    const QList<std::tuple<int, QString, vitals::Risk>> scored{
        {4, u"9 High"_s, vitals::Risk::High},
        {8, u"3 Low-medium"_s, vitals::Risk::LowMedium},
        {9, u"5 Medium"_s, vitals::Risk::Medium},
        {10, u"18 High"_s, vitals::Risk::High},
        {11, u"0 Low"_s, vitals::Risk::Low}};
    for (const auto& [marker, text, risk] : scored) {
        QCOMPARE(cell(marker, Score)->text(), text);
        QCOMPARE(cell(marker, Score)->background().color(), vitals::riskColour(risk));
        QCOMPARE(cell(marker, Score)->data(FlowsheetWindow::RiskRole).toInt(), static_cast<int>(risk));
    }
    QCOMPARE(cell(9, AirOrOxygen)->text(), u"Oxygen · scale 2"_s);
    QCOMPARE(cell(11, AirOrOxygen)->text(), u"Air · scale 1"_s);
    QVERIFY(cell(7, AirOrOxygen)->text().isEmpty()); // no observations recorded
    QCOMPARE(cell(10, Consciousness)->text(), u"V"_s);
    // A taking without the observations has no score, and says what is missing.
    QCOMPARE(cell(7, Score)->text(), u"–"_s);
    QVERIFY(!cell(7, Score)->data(FlowsheetWindow::RiskRole).isValid());
    QVERIFY(cell(7, Score)->toolTip().startsWith(u"No score, missing: Air or oxygen, Consciousness"_s));
    // The score's chart: a point per scored taking, oldest first, over the risk bands.
    QList<double> scores;
    for (const QPointF& p : window.scoreChart()->line()->points())
        scores.append(p.y());
    QCOMPARE(scores, (QList<double>{9, 3, 5, 18, 0}));
    QCOMPARE(window.scoreChart()->dots(vitals::Risk::High)->count(), 2);
    QCOMPARE(window.scoreChart()->bands().size(), 3);
    // Printed as shown: the score in its risk's colour.
    QVERIFY(window.takingsHtml().contains(
        u"bgcolor=\"%1\""_s.arg(vitals::riskColour(vitals::Risk::Medium).name())));
}

void tst_Flowsheet::anAdmissionWithoutTakings()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const auto connection =
        testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    FlowsheetWindow window(*connection, {.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
    QCOMPARE(window.table()->rowCount(), 0);
    for (const vitals::TrendChart* chart : window.charts()) {
        for (const QLineSeries* series : chart->series())
            QCOMPARE(series->count(), 0);
        // Round, distinct ticks over the sign's usual values, not "0, 0, 1, 1, 1".
        checkValueTicks(chart);
        QVERIFY(chart->valueAxis()->max() - chart->valueAxis()->min() >= 3);
    }
}

// Takings minutes apart spread over the time axis rather than crowding into one line.
void tst_Flowsheet::takingsMinutesApart()
{
    const Sheet sheet = sheetOf({{u"1"_s, u"2026-12-12 08:00:00.000"_s, u"150/95"_s, u"38.9"_s, u"118"_s,
                                  u"24"_s, u"91"_s, u"N1001"_s},
                                 {u"2"_s, u"2026-12-12 08:04:00.000"_s, u"146/92"_s, u"38.8"_s, u"114"_s,
                                  u"22"_s, u"93"_s, u"N1001"_s},
                                 {u"3"_s, u"2026-12-12 08:09:00.000"_s, u"140/90"_s, u"38.6"_s, u"109"_s,
                                  u"22"_s, u"94"_s, u"N1001"_s},
                                 {u"4"_s, u"2026-12-12 08:12:00.000"_s, u"138/88"_s, u"38.5"_s, u"104"_s,
                                  u"20"_s, u"95"_s, u"N1002"_s}});
    sheet.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.window.get()));
    for (const vitals::TrendChart* chart : sheet.window->charts()) {
        const QList<QPointF> points = pointsOf(chart, 0);
        QCOMPARE(points.size(), 4);
        const qreal from = msecsOf(chart->timeAxis()->min());
        const qreal to = msecsOf(chart->timeAxis()->max());
        QVERIFY(from < points.first().x() && points.last().x() < to);
        const qreal share = (points.last().x() - points.first().x()) / (to - from);
        QVERIFY2(
            share >= 0.4,
            qPrintable(u"%1: the takings cover %2 of the axis"_s.arg(chart->chart()->title()).arg(share)));
        checkTooltips(chart);
    }
}

void tst_Flowsheet::plottedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("plotted"); // -1: left out
    QTest::newRow("plain") << u"37.5"_s << 37.5;
    QTest::newRow("with a word") << u"38.2 axil"_s << 38.2;
    QTest::newRow("with a unit") << u"95%"_s << 95.0;
    QTest::newRow("blanks round") << u" 120 "_s << 120.0;
    QTest::newRow("no number") << u"refused"_s << -1.0;
    QTest::newRow("empty") << QString() << -1.0;
    QTest::newRow("a slip between digits") << u"9'8"_s << -1.0;
    QTest::newRow("two points") << u"37.2.5"_s << -1.0;
    QTest::newRow("digits after a word") << u"98 then 92"_s << -1.0;
}

void tst_Flowsheet::plottedNumbers()
{
    QFETCH(QString, text);
    QFETCH(double, plotted);
    const std::optional<double> number = vitals::plottedNumber(text);
    QCOMPARE(number.value_or(-1.0), plotted);
}

// A value nobody can read is no point on the chart, and the table shows it as typed, saying why.
void tst_Flowsheet::unreadableValuesStayInTheTable()
{
    const Sheet sheet = sheetOf({{u"1"_s, u"2026-12-12 08:00:00.000"_s, u"120/80"_s, u"37.0"_s, u"80"_s,
                                  u"18"_s, u"97"_s, u"N1001"_s},
                                 {u"2"_s, u"2026-12-12 12:00:00.000"_s, u"124/82"_s, u"37.2"_s, u"9'8"_s,
                                  u"18"_s, u"96"_s, u"N1001"_s}});
    QCOMPARE(valuesOf(pointsOf(sheet.window->charts()[1], 0)), QList<double>{80});
    const QTableWidgetItem* slip = sheet.window->table()->item(0, Pulse);
    QCOMPARE(slip->text(), u"9'8"_s);
    QVERIFY2(slip->toolTip().contains(u"not a readable number"_s), qPrintable(slip->toolTip()));
}

void tst_Flowsheet::timeOfEachStoredForm_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDateTime>("time");
    const QDateTime eight(QDate(2026, 12, 13), QTime(8, 5, 9, 120));
    QTest::newRow("the program's form") << QVariant(u"2026-12-13 08:05:09.120"_s) << eight;
    QTest::newRow("ISO with a T") << QVariant(u"2026-12-13T08:05:09.120"_s) << eight;
    QTest::newRow("spaces around") << QVariant(u"  2026-12-13 08:05:09.120 "_s) << eight;
    QTest::newRow("no milliseconds") << QVariant(u"2026-12-13 08:05:09"_s)
                                     << QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9));
    QTest::newRow("no seconds") << QVariant(u"2026-12-13 08:05"_s)
                                << QDateTime(QDate(2026, 12, 13), QTime(8, 5));
    QTest::newRow("midnight as 24:00")
        << QVariant(u"2026-12-13 24:00:00.000"_s) << QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    QTest::newRow("a datetime column") << QVariant(eight) << eight;
    QTest::newRow("no such day") << QVariant(u"2026-02-30 08:05:09.120"_s) << QDateTime();
    QTest::newRow("no such hour") << QVariant(u"2026-12-13 25:05:09.120"_s) << QDateTime();
    QTest::newRow("letters in it") << QVariant(u"2026-12-13 08:O5:09.120"_s) << QDateTime();
    QTest::newRow("digits of another script") << QVariant(u"2026-12-13 08:05:0\u0669.120"_s) << QDateTime();
    QTest::newRow("empty") << QVariant(QString()) << QDateTime();
}

// Every form a hospital's TransDate comes in reads as the same local time, whichever way the
// program reads it; an unreadable one is no time at all.
void tst_Flowsheet::timeOfEachStoredForm()
{
    QFETCH(QVariant, stored);
    QFETCH(QDateTime, time);
    const db::RecordSet rows(
        {u"Marker"_s, u"TransDate"_s, u"BP"_s, u"Temperature"_s, u"PulseRate"_s, u"RespRate"_s, u"O2Sat"_s},
        {{u"1"_s, stored, u"120/80"_s, u"37.0"_s, u"80"_s, u"18"_s, u"97"_s}});
    const vitals::Taking taking = vitals::Taking::fromRow(rows, 0);
    QCOMPARE(taking.time.isValid(), time.isValid());
    if (time.isValid()) {
        QCOMPARE(taking.time, time);
        QCOMPARE(taking.time.timeSpec(), Qt::LocalTime);
    }
    QCOMPARE(taking.marker, u"1"_s);
    QCOMPARE(taking.bloodPressure, u"120/80"_s);
    QVERIFY(taking.nurse.isEmpty());
}

QTEST_MAIN(tst_Flowsheet)
#include "tst_flowsheet.moc"
