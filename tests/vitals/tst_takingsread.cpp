// The takings of a flowsheet, read row by row off the engine's own result, are the takings the
// driver's rows make, field by field; reading them again asks the database nothing else.
#include "tests/support/TestDatabase.h"
#include "tests/vitals/VitalsFixture.h"
#include "vitals/Taking.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using vitalsfixture::Admission;

namespace {

// Every kind of row: a nurse with a non-ASCII name, one the employee file does not know, none at
// all; empty and missing values; the program's time form and others; a taking kept on a station;
// Markers past 9.
void addTakings(db::Connection& owner)
{
    owner.execute(
        u"INSERT INTO Build_File..tbEmployee (EmployeeCode, UserName, LastName, FirstName, PasswordHash) "
        u"VALUES (?, ?, ?, ?, ?)"_s,
        {u"N7001"_s, u"zoe"_s, u" Ağaoğlu"_s, u"Zoë "_s, u"-"_s});
    vitalsfixture::addTakings(
        owner, Admission,
        {{u"1"_s, u"2026-12-11 08:00:00.000"_s, u"120/80"_s, u"37.0"_s, u"80"_s, u"18"_s, u"97"_s,
          u"N7001"_s},
         {u"2"_s, u"2026-12-11T12:00:00"_s, u"125 sitting"_s, u"38.2 axil"_s, u"96"_s, u"22"_s, u"95%"_s,
          u"N1001"_s},
         {u"9"_s, u"13.12.2026"_s, u""_s, u""_s, u"refused"_s, u""_s, u""_s, u"N9999"_s},
         {u"10"_s, u" 2026-12-12 20:00:00.000 "_s, u"60/40"_s, u"34,5"_s, u"45"_s, u"8"_s, u"88"_s,
          u"N7001 "_s},
         {u"11"_s, u"2026-12-13 00:00:00.000"_s, u"122/80"_s, u"37.1"_s, u"82"_s, u"18"_s, u"97"_s,
          u"N1002"_s}});
    owner.execute(
        u"INSERT INTO Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, RespRate, "
        u"O2Sat, EmployeeCode, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {Admission, u"12"_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant()});
    owner.execute(
        u"INSERT INTO Station..tbNurseOutboxApplied (OutboxID, IDNum, Marker, TakenAt, KeptAt, SentAt, "
        u"EmployeeCode, Workstation) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {u"kept-1"_s, Admission, u"11"_s, u"2026-12-12T23:40:00.000Z"_s, u"2026-12-12T23:41:00.000Z"_s,
         u"2026-12-13T00:00:00.000Z"_s, u"N1002"_s, u"ward-3"_s});
}

// The takings as the driver's rows make them.
QList<vitals::Taking> driversTakings(db::Connection& c)
{
    const db::RecordSet rows = c.query(vitals::takingsStatement(), {Admission});
    QList<vitals::Taking> takings;
    for (int row = 0; row < rows.recordCount(); ++row)
        takings << vitals::Taking::fromRow(rows, row);
    return takings;
}

} // namespace

class TestTakingsRead final : public QObject
{
    Q_OBJECT

private slots:
    void sameTakingsAsTheDriversRows_data() { engines(); }
    void sameTakingsAsTheDriversRows();
    void readAgainAsksNothingElse_data() { engines(); }
    void readAgainAsksNothingElse();

private:
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
};

void TestTakingsRead::sameTakingsAsTheDriversRows()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    addTakings(*testsupport::ownerConnection());

    const QList<vitals::Taking> read = vitals::loadTakings(*c, Admission);
    const QList<vitals::Taking> expected = driversTakings(*c);

    QCOMPARE(read.size(), 6);
    QCOMPARE(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const vitals::Taking& taking = read.at(i);
        const vitals::Taking& driver = expected.at(i);
        QCOMPARE(taking.marker, driver.marker);
        QCOMPARE(taking.time, driver.time);
        QCOMPARE(taking.time.isValid(), driver.time.isValid());
        QCOMPARE(taking.keptOnStation, driver.keptOnStation);
        QCOMPARE(taking.employeeCode, driver.employeeCode);
        QCOMPARE(taking.nurse, driver.nurse);
        QCOMPARE(taking.bloodPressure, driver.bloodPressure);
        QCOMPARE(taking.bloodPressure.isNull(), driver.bloodPressure.isNull());
        QCOMPARE(taking.temperature, driver.temperature);
        QCOMPARE(taking.pulseRate, driver.pulseRate);
        QCOMPARE(taking.respiratoryRate, driver.respiratoryRate);
        QCOMPARE(taking.o2Saturation, driver.o2Saturation);
    }
    // Newest first, by the number of the Marker; what the rows say, read off them.
    QStringList markers;
    for (const vitals::Taking& taking : read)
        markers << taking.marker;
    QCOMPARE(markers, (QStringList{u"12"_s, u"11"_s, u"10"_s, u"9"_s, u"2"_s, u"1"_s}));
    QCOMPARE(read.at(5).nurse, u"Ağaoğlu, Zoë"_s);
    // The code with a space after it is not the employee's (the names are joined by the code as
    // stored), though it reads as the same code.
    QVERIFY(read.at(2).nurse.isEmpty());
    QCOMPARE(read.at(2).employeeCode, u"N7001"_s);
    QCOMPARE(read.at(5).time, QDateTime(QDate(2026, 12, 11), QTime(8, 0)));
    QCOMPARE(read.at(2).time, QDateTime(QDate(2026, 12, 12), QTime(20, 0)));
    QCOMPARE(read.at(4).time, QDateTime(QDate(2026, 12, 11), QTime(12, 0)));
    QVERIFY(read.at(1).keptOnStation);
    QCOMPARE(read.at(1).time, QDateTime(QDate(2026, 12, 12), QTime(23, 40), Qt::UTC).toLocalTime());
    QVERIFY(read.at(3).nurse.isEmpty());
    QVERIFY(read.at(0).bloodPressure.isEmpty());
    QVERIFY(!read.at(0).time.isValid());
}

// The flowsheet is opened again and again on a ward: after its first read has learned what the
// database holds, each read is the one statement of the takings.
void TestTakingsRead::readAgainAsksNothingElse()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    addTakings(*testsupport::ownerConnection());
    QCOMPARE(vitals::loadTakings(*c, Admission).size(), 6);
    QStringList statements;
    c->setStatementHook([&statements](const QString& text) { statements << text; });

    QCOMPARE(vitals::loadTakings(*c, Admission).size(), 6);
    QCOMPARE(vitals::loadTakings(*c, Admission).constFirst().marker, u"12"_s);

    QCOMPARE(statements.size(), 2);
    for (const QString& text : statements)
        QVERIFY2(text.contains(u"tbNurseVitalSigns"_s), qPrintable(text));
}

QTEST_MAIN(TestTakingsRead)
#include "tst_takingsread.moc"
