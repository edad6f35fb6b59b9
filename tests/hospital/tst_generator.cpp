/*
 * Checks that Generator::generate writes, on each engine, exactly the rows its numbering functions
 * (admissionNumber, patientOf, hospitalNumber, lastName, firstName, takings) describe. It also
 * checks that a second run continues from where the first stopped, beside the demo hospital's own
 * admissions, and that a failure partway leaves no rows behind. The helpers count rows with plain
 * SQL. generatedAdmissions counts only the admissions whose numbers lie in the generator's own
 * range, so demo rows do not disturb it.
 */
#include "db/Connection.h"
#include "hospital/Generator.h"
#include "platform/AppError.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using hospital::Generator;

namespace {

int count(db::Connection& c, const QString& table)
{
    // The table name is put into the text with arg, not bound as a value, because a table cannot
    // be a bound parameter; it is only ever called with fixed names written in this file.
    return c.query(u"SELECT COUNT(*) AS n FROM %1"_s.arg(table)).value(0, u"n").toInt();
}

int generatedAdmissions(db::Connection& c)
{
    // The demo hospital's admissions lie outside this range: secondRunContinuesBesideTheDemo
    // checks that this count is 0 before it runs the generator.
    return c
        .query(u"SELECT COUNT(*) AS n FROM Patient_Data..tbpatient WHERE IDNum >= ? AND IDNum <= ?"_s,
               {Generator::admissionNumber(0), QString::number(Generator::lastAdmissionNumber)})
        .value(0, u"n")
        .toInt();
}

} // namespace

class TestGenerator final : public QObject
{
    Q_OBJECT

private slots:
    // Each test runs once per database engine, with rows from the shared test support.
    void rowsAreWhatTheFunctionsSay_data() { engines(); }
    void rowsAreWhatTheFunctionsSay();
    void secondRunContinuesBesideTheDemo_data() { engines(); }
    void secondRunContinuesBesideTheDemo();
    void failureLeavesNothing_data() { engines(); }
    void failureLeavesNothing();

private:
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
};

// Benchmarks name admissions and last names through the Generator's functions without
// reading them first; both engines must have produced exactly those rows.
void TestGenerator::rowsAreWhatTheFunctionsSay()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    const qint64 n = 1000;
    const Generator::Result result = Generator::generate(*c, n);
    // On an empty database the run starts at admission index 0; a later run starts after what is
    // already there.
    QCOMPARE(result.first, 0);
    QCOMPARE(count(*c, u"Patient_Data..tbpatient"_s), n);
    QCOMPARE(count(*c, u"Patient_Data..tbpatienthistory"_s), n);
    // The patient count is compared with the result rather than with n, because several admissions
    // can share one patient through patientOf (admissions 299 and 300 do).
    QCOMPARE(count(*c, u"Patient_Data..tbmaster"_s), result.patients);
    QCOMPARE(count(*c, u"Station..tbNurseProfile"_s), result.nurseProfiles);
    QCOMPARE(count(*c, u"Station..tbNurseVitalSigns"_s), result.vitalSigns);
    // One image row per nurse profile.
    QCOMPARE(count(*c, u"Patient_Data..tbpatientimage"_s), result.nurseProfiles);
    QVERIFY(result.patients < n && result.nurseProfiles > 0 && result.vitalSigns > result.nurseProfiles);

    // The samples cover the first admission, a few in the middle, the boundary at 10, and the last
    // one, n - 1.
    for (const qint64 k : {qint64(0), qint64(7), qint64(10), qint64(503), n - 1}) {
        const QString id = Generator::admissionNumber(k);
        const db::RecordSet rs =
            c->query(u"SELECT m.LastName, m.FirstName, p.HospNum FROM Patient_Data..tbpatient p "
                     u"JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum WHERE p.IDNum = ?"_s,
                     {id});
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.text(0, u"HospNum"), Generator::hospitalNumber(Generator::patientOf(k)));
        QCOMPARE(rs.text(0, u"LastName"), Generator::lastName(Generator::patientOf(k)));
        QCOMPARE(rs.text(0, u"FirstName"), Generator::firstName(Generator::patientOf(k)));
        // Marker is cast to Int so that "10" sorts above "9"; the top row's marker must then equal
        // the number of takings, which holds when they are numbered from 1 upward.
        const db::RecordSet vitals = c->query(
            u"Select * from Station..tbNurseVitalSigns where IDNum = ? Order By Cast(Marker as Int) Desc"_s,
            {id});
        QCOMPARE(vitals.recordCount(), Generator::takings(k));
        // An admission with no takings has no rows, so its top marker is not read.
        if (!vitals.isEmpty())
            QCOMPARE(vitals.text(0, u"Marker"), QString::number(Generator::takings(k)));
    }
}

void TestGenerator::secondRunContinuesBesideTheDemo()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo);
    const int demo = count(*c, u"Patient_Data..tbpatient"_s);
    const int demoPatients = count(*c, u"Patient_Data..tbmaster"_s);
    QCOMPARE(generatedAdmissions(*c), 0);

    const auto first = Generator::generate(*c, 300);
    // The second run's first index is 300, the number of admissions the first run wrote, so the
    // two runs together hold admissions 0 to 549.
    const auto second = Generator::generate(*c, 250);
    QCOMPARE(second.first, 300);
    QCOMPARE(generatedAdmissions(*c), 550);
    QCOMPARE(count(*c, u"Patient_Data..tbpatient"_s), demo + 550);
    // Patient 225 was admitted by both runs (admissions 299 and 300): added once.
    QCOMPARE(Generator::patientOf(299), Generator::patientOf(300));
    QCOMPARE(count(*c, u"Patient_Data..tbmaster"_s), demoPatients + first.patients + second.patients);
    // The patient counts of the two runs add up to the index of the last admission's patient plus
    // one, so the patients are numbered 0 upward with no gap and no repeat.
    QCOMPARE(first.patients + second.patients, Generator::patientOf(549) + 1);
    // existing counts only generated admissions (550 here), not the demo's.
    QCOMPARE(Generator::existing(*c), 550);
}

void TestGenerator::failureLeavesNothing()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    // Every statement that names tbNurseVitalSigns throws. The patient and profile tables are
    // checked empty afterwards, so everything generate wrote before the failure must have been
    // undone together with it.
    c->setStatementHook([](const QString& sql) {
        if (sql.contains(u"tbNurseVitalSigns"_s))
            throw platform::AppError(u"injected failure"_s);
    });
    QVERIFY_THROWS_EXCEPTION(platform::AppError, Generator::generate(*c, 500));
    // The hook is removed first; otherwise it would throw for any later statement that names the
    // vital-signs table.
    c->setStatementHook({});
    QVERIFY(!c->inTransaction());
    QCOMPARE(count(*c, u"Patient_Data..tbpatient"_s), 0);
    QCOMPARE(count(*c, u"Patient_Data..tbmaster"_s), 0);
    QCOMPARE(count(*c, u"Station..tbNurseProfile"_s), 0);
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
