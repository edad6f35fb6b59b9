// The flowsheet of an admission whose takings hold every kind of stored value: both
// blood-pressure forms, text after a number, no number at all, empty boxes, values
// outside the ranges, confirmed values, Markers past 9; on SQLite and PostgreSQL.
#include "tests/support/TestDatabase.h"
#include "tests/vitals/VitalsFixture.h"
#include "vitals/FlowsheetWindow.h"
#include "vitals/TrendChart.h"

#include <QLineSeries>
#include <QTableWidget>
#include <QTest>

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
    O2
};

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
    void anAdmissionWithoutTakings_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void anAdmissionWithoutTakings();
};

void tst_Flowsheet::everyKindOfTaking()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const auto connection = testsupport::freshDatabase(engine);
    vitalsfixture::addTakings(*connection, Admission, Takings);
    // Taking 4's pulse was confirmed twice (range and delta); taking 10's temperature once.
    const QString insert = u"INSERT INTO Station..tbNurseVitalSignConfirmation (IDNum, Marker, VitalSign, "
                           u"ConfirmedValue, RuleName, Bound, PreviousValue, EmployeeCode, ConfirmedAt) "
                           u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    connection->execute(insert, {Admission, u"4"_s, u"PulseRate"_s, u"130"_s, u"range"_s, u"50-110"_s,
                                 QString(), u"N1003"_s, u"2026-12-11T19:58:00Z"_s});
    connection->execute(insert, {Admission, u"4"_s, u"PulseRate"_s, u"130"_s, u"delta"_s, u"30"_s, u"96"_s,
                                 u"N1003"_s, u"2026-12-11T19:58:30Z"_s});
    connection->execute(insert, {Admission, u"10"_s, u"Temperature"_s, u"34.5"_s, u"range"_s, u"35-41"_s,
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
    // The hover text: value as stored, time, nurse.
    QCOMPARE(charts[0]->pointText(0, 2), u"Temperature: 38.2 axil °C\n11 Dec 2026 16:00\nReyes, Maria"_s);
}

void tst_Flowsheet::anAdmissionWithoutTakings()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const auto connection = testsupport::freshDatabase(engine);
    FlowsheetWindow window(*connection, {.idNum = Admission, .name = u"Doe, Jane"_s, .room = u"301"_s});
    QCOMPARE(window.table()->rowCount(), 0);
    for (const vitals::TrendChart* chart : window.charts())
        for (const QLineSeries* series : chart->series())
            QCOMPARE(series->count(), 0);
}

QTEST_MAIN(tst_Flowsheet)
#include "tst_flowsheet.moc"
