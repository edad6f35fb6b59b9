// Every query on a hot path finds its rows through an index, on a database large enough
// (generated admissions, statistics gathered) for the planner to prefer one.
#include "components/CurrentAdmission.h"
#include "db/Catalogue.h"
#include "db/Connection.h"
#include "history/Revisions.h"
#include "hospital/AuditReport.h"
#include "hospital/Generator.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Taking.h"
#include "ward/BoardQuery.h"

#include <QRegularExpression>
#include <QTest>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 generated = 20000;
// A generated admission with a nurse profile, vital signs and a stored view.
constexpr qint64 sample = 10;

QString sqlitePlan(db::Connection& c, const QString& sql, const QVariantList& params)
{
    const db::RecordSet rs = c.query(u"EXPLAIN QUERY PLAN "_s + sql, params);
    QStringList lines;
    for (int row = 0; row < rs.recordCount(); ++row)
        lines << rs.text(row, u"detail");
    return lines.join(u'\n');
}

// The generic plan: the one a prepared statement keeps for every value it is given.
QString postgresPlan(db::Connection& c, const QString& sql, int parameters)
{
    QString numbered = sql;
    for (int n = 1; n <= parameters; ++n)
        numbered.replace(numbered.indexOf(u'?'), 1, u'$' + QString::number(n));
    QStringList nulls;
    for (int n = 0; n < parameters; ++n)
        nulls << u"NULL"_s;
    c.execute(u"SET plan_cache_mode = force_generic_plan"_s);
    c.execute(u"PREPARE hot AS "_s + numbered);
    const QString arguments = parameters > 0 ? u"(%1)"_s.arg(nulls.join(u", "_s)) : QString();
    const db::RecordSet rs = c.query(u"EXPLAIN EXECUTE hot"_s + arguments);
    c.execute(u"DEALLOCATE hot"_s);
    c.execute(u"RESET plan_cache_mode"_s);
    QStringList lines;
    for (int row = 0; row < rs.recordCount(); ++row)
        lines << rs.value(row, u"QUERY PLAN").toString();
    return lines.join(u'\n');
}

QString planOf(db::Connection& c, const QString& sql, const QVariantList& params)
{
    return c.engine() == db::Engine::SQLite ? sqlitePlan(c, sql, params)
                                            : postgresPlan(c, sql, static_cast<int>(params.size()));
}

// A read of takings in Marker order walks the Marker index (from its end on PostgreSQL),
// with no sort and no scan of the takings.
void verifyMarkerOrder(db::Engine engine, const QString& plan)
{
    if (engine == db::Engine::SQLite) {
        QVERIFY2(!plan.contains(u"SCAN"_s) && !plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
        return;
    }
    QVERIFY2(plan.contains(u"Index Scan Backward using ixvitalsignsmarker"_s), qPrintable(plan));
    QVERIFY2(!plan.contains(u"Seq Scan on tbnursevitalsigns"_s) && !plan.contains(u"Sort"_s),
             qPrintable(plan));
}

// Two revisions of every generated nurse's record, and an audit event each, spread over
// as many employees as admissions.
void addHistory(db::Connection& c)
{
    for (int revision : {1, 2})
        c.execute(
            u"INSERT INTO Station..tbNurseProfileRevision (IDNum, Revision, Kind, Fields, EmployeeCode, "
            u"Workstation, SavedAt) SELECT IDNum, ?, 'record', '{}', 'N1001', 'WARD1-PC', "
            u"'2026-12-01T08:00:00.000Z' FROM Station..tbNurseProfile"_s,
            {revision});
    c.execute(u"INSERT INTO Station..tbAuditEvent (EventAt, Event, EmployeeCode, Workstation, IDNum, Detail) "
              u"SELECT '2026-12-01T08:00:00.000Z', 'record opened', 'E' || IDNum, 'WARD1-PC', IDNum, '' "
              u"FROM Station..tbNurseProfile"_s);
    if (c.engine() == db::Engine::PostgreSQL)
        for (const QString& table : {u"Station..tbNurseProfileRevision"_s, u"Station..tbAuditEvent"_s})
            c.execute(u"ANALYZE "_s + table);
}

// The further observations of every generated taking, as a ward that records them has.
void addObservations(db::Connection& c)
{
    c.execute(u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, Consciousness, Spo2Scale, "
              u"EmployeeCode, RecordedAt) SELECT IDNum, Marker, 'air', 'A', '1', 'N1001', "
              u"'2026-12-01T08:00:00Z' FROM Station..tbNurseVitalSigns v WHERE NOT EXISTS (SELECT 1 FROM "
              u"Station..tbNurseObservation o WHERE o.IDNum = v.IDNum AND o.Marker = v.Marker)"_s);
    if (c.engine() == db::Engine::PostgreSQL)
        c.execute(u"ANALYZE Station..tbNurseObservation"_s);
}

} // namespace

class TestQueryPlans final : public QObject
{
    Q_OBJECT

private slots:
    void hotQueryUsesAnIndex_data();
    void hotQueryUsesAnIndex();
    void flowsheetUsesTheMarkerIndex_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void flowsheetUsesTheMarkerIndex();
    void latestTakingIsTheEndOfTheMarkerIndex_data()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    void latestTakingIsTheEndOfTheMarkerIndex();
    void nextMarkerComesFromTheMarkerIndex();
    void cleanupTestCase() { m_databases.clear(); }

private:
    // Generated once per engine, shared by the rows of that engine.
    db::Connection& generatedDatabase(db::Engine engine);
    std::map<db::Engine, std::unique_ptr<db::Connection>> m_databases;
};

db::Connection& TestQueryPlans::generatedDatabase(db::Engine engine)
{
    auto& c = m_databases[engine];
    if (!c) {
        c = testsupport::freshDatabase(engine);
        hospital::Generator::generate(*c, generated);
        addHistory(*c);
        addObservations(*c);
        if (engine == db::Engine::SQLite)
            c->execute(u"ANALYZE"_s);
    }
    return *c;
}

void TestQueryPlans::hotQueryUsesAnIndex_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<bool>("sorts"); // the order asked for needs a sort of the rows found
    using hospital::Generator;
    const QString id = Generator::admissionNumber(sample);
    // The patient search's choice among the admitted patients, all or by last name.
    const QString admitted =
        u"SELECT p.IDNum, m.LastName, m.FirstName, m.MiddleName, p.RoomID, p.AdmDate "
        u"FROM Patient_Data..tbpatient p JOIN Patient_Data..tbmaster m ON m.HospNum = p.HospNum "
        u"WHERE (p.DischargeDate IS NULL OR p.DischargeDate = '') "_s;
    const QString order = u" ORDER BY m.LastName, m.FirstName, p.AdmDate, p.IDNum"_s;
    constexpr qint64 inTheWard = 999;
    static_assert(inTheWard < generated);
    const QList<std::tuple<const char*, QString, QVariantList, bool>> queries = {
        {"admission by number", u"Select * from Patient_Data..tbpatient where IDNum = ?"_s, {id}, false},
        {"patients by last name",
         u"Select * from Patient_Data..tbmaster where UPPER(TRIM(LastName)) = UPPER(TRIM(?))"_s,
         {Generator::lastName(Generator::patientOf(sample)).toLower() + u"  "_s},
         false},
        {"admitted patients", admitted + order, {}, true},
        {"admitted patients by last name",
         admitted + u"AND UPPER(TRIM(m.LastName)) = UPPER(TRIM(?))"_s + order,
         {Generator::lastName(Generator::patientOf(inTheWard))},
         true},
        {"patient history", u"Select * from Patient_Data..tbpatienthistory where IDNum = ?"_s, {id}, false},
        {"admission with patient and history", components::CurrentAdmission::readStatement(), {id}, false},
        {"nurse profile", u"Select * from Station..tbNurseProfile where IDNum = ?"_s, {id}, false},
        // One text on both engines.
        {"latest vital signs", db::Catalogue::text(u"LatestVitalSigns", db::Engine::SQLite), {id}, false},
        {"stored view",
         u" select PatImage,FileName from patient_data.dbo.tbpatientimage where IDnum = ? and FileName = ?"_s,
         {id, u"ER_frontback"_s},
         false},
        {"latest revision number", history::Revisions::SelectLatestNumber, {id}, false},
        {"revisions of an admission", history::Revisions::SelectAll, {id}, false},
        // Every generated admission still in the ward lies in the last room of the list.
        {"audit trail of an admission", hospital::AuditReport::statement(true), {id, u""_s}, false},
        {"audit trail of an employee",
         hospital::AuditReport::statement(false),
         {u"E"_s + id, u"2026-11-01"_s},
         false},
    };
    for (const auto& [name, sql, params, sorts] : queries) {
        QTest::newRow((QByteArray("sqlite/") + name).constData())
            << db::Engine::SQLite << sql << params << sorts;
        QTest::newRow((QByteArray("postgres/") + name).constData())
            << db::Engine::PostgreSQL << sql << params << sorts;
    }
    // The ward board of a room, in each engine's own text; every generated admission still in
    // the ward lies in the last room of the list.
    for (const auto& [tag, engine] : testsupport::Engines)
        QTest::newRow((QByteArray(tag) + "/ward board of a room").constData())
            << engine << ward::boardStatement(engine, 1, true) << QVariantList{u"ICU-2"_s} << true;
}

void TestQueryPlans::hotQueryUsesAnIndex()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(bool, sorts);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = generatedDatabase(engine);
    // The sample finds rows, so the plan is measured where the data is.
    QVERIFY(!c.query(sql, params).isEmpty());

    if (engine == db::Engine::SQLite) {
        const QString plan = sqlitePlan(c, sql, params);
        QVERIFY2(plan.contains(QRegularExpression(u"^SEARCH \\S+ USING (COVERING |)(INDEX|PRIMARY KEY)"_s,
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(plan));
        QVERIFY2(!plan.contains(u"SCAN"_s), qPrintable(plan));
        if (!sorts)
            QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
    } else {
        const QString plan = postgresPlan(c, sql, static_cast<int>(params.size()));
        QVERIFY2(plan.contains(QRegularExpression(u"(Bitmap Index|Index Only|Index) Scan"_s)),
                 qPrintable(plan));
        QVERIFY2(!plan.contains(u"Seq Scan"_s), qPrintable(plan));
    }
}

// Every taking of an admission with its nurse's name: the takings come in Marker order
// from the Marker index; the employee file of the generated hospital is four rows, which
// PostgreSQL rightly reads whole rather than by its key.
void TestQueryPlans::flowsheetUsesTheMarkerIndex()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = generatedDatabase(engine);
    const QVariantList params{hospital::Generator::admissionNumber(sample)};
    const QString sql = vitals::takingsStatement();
    QVERIFY(!c.query(sql, params).isEmpty());
    const QString plan = planOf(c, sql, params);
    verifyMarkerOrder(engine, plan);
    if (engine == db::Engine::SQLite)
        QVERIFY2(plan.contains(u"SEARCH v USING INDEX ixVitalSignsMarker"_s), qPrintable(plan));
}

// The record load's latest taking: one row, the first of the Marker index read from the
// end, so no taking is converted or sorted however long the stay.
void TestQueryPlans::latestTakingIsTheEndOfTheMarkerIndex()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    db::Connection& c = generatedDatabase(engine);
    const QVariantList params{hospital::Generator::admissionNumber(sample)};
    const QString sql = db::Catalogue::text(u"LatestVitalSigns", engine);
    QCOMPARE(c.query(sql, params).recordCount(), 1);
    const QString plan = planOf(c, sql, params);
    verifyMarkerOrder(engine, plan);
    if (engine == db::Engine::SQLite)
        QVERIFY2(plan.contains(u"SEARCH Station.tbNurseVitalSigns USING INDEX ixVitalSignsMarker"_s),
                 qPrintable(plan));
    else
        QVERIFY2(plan.startsWith(u"Limit"_s) && !plan.contains(u"Seq Scan"_s), qPrintable(plan));
}

// A save numbers its taking after the admission's highest Marker: that maximum is read from
// the Marker index, not by converting every earlier taking's Marker (which grows with the stay).
void TestQueryPlans::nextMarkerComesFromTheMarkerIndex()
{
    db::Connection& c = generatedDatabase(db::Engine::SQLite);
    const QString id = hospital::Generator::admissionNumber(sample);
    const QString plan = sqlitePlan(c, db::Catalogue::text(u"UpdateVitalSigns", db::Engine::SQLite),
                                    {id, u"120/80"_s, u"37"_s, u"80"_s, u"20"_s, u"N1001"_s, u"98"_s});
    QVERIFY2(plan.contains(u"USING INDEX ixVitalSignsMarker"_s), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
