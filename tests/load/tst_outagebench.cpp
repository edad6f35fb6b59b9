// The stations bench through a server outage, short: a few stations save while their server is
// stopped and started again; every save they made is in the database exactly once, those kept on
// the workstations included.
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "hospital/Generator.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "workstation/AppliedSaves.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString RunId = u"T26"_s;

// The figures the bench printed, by the regular expression's captures.
QList<int> figures(const QString& output, const QString& pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(output);
    QList<int> values;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        values.append(m.captured(i).toInt());
    return values;
}

int count(db::Connection& c, const QString& statement)
{
    return c.query(statement, {RunId + u"-%"_s}).text(0, u"n").toInt();
}

} // namespace

class TestOutageBench final : public QObject
{
    Q_OBJECT

private slots:
    void everySaveOnceThroughAStop_data() { testsupport::addPostgresRow(); }
    void everySaveOnceThroughAStop();
};

void TestOutageBench::everySaveOnceThroughAStop()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    hospital::Generator::generate(*server.demoHospital(), 3000);
    const QString options = server.profile().connectionString().section(u':', 1);

    QProcess bench;
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench.start(QStringLiteral(BENCH_STATIONS),
                {u"--postgres"_s, options, u"--stations"_s, u"3"_s, u"--seconds"_s, u"30"_s, u"--pace"_s,
                 u"400ms"_s, u"--outage"_s, u"6s"_s, u"--outage-at"_s, u"16s"_s, u"--run-id"_s, RunId});
    QVERIFY(bench.waitForFinished(300000));
    const QString output = QString::fromUtf8(bench.readAllStandardOutput());
    QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(u"outage: server stopped"_s), qPrintable(output));

    const QList<int> integrity = figures(
        output, u"integrity: (\\d+) saves seen saved \\((\\d+) of them kept on a workstation, then sent\\), "
                u"(\\d+) missing, (\\d+) duplicated"_s);
    QCOMPARE(integrity.size(), 4);
    const int saved = integrity[0];
    const int kept = integrity[1];
    QVERIFY2(kept > 0, "no save met the stopped server: the outage proved nothing");
    QVERIFY(saved > kept);
    QCOMPARE(integrity[2], 0);
    QCOMPARE(integrity[3], 0);
    QCOMPARE(figures(output, u"outbox: (\\d+) saves kept; (\\d+) still kept"_s), (QList<int>{kept, 0}));
    QVERIFY2(output.contains(u"from the server's return to an empty outbox"_s), qPrintable(output));

    // What the database holds, read apart from the bench: each save's taking once, and each kept
    // one applied from an outbox once.
    db::Connection c(server.profile());
    c.open();
    QCOMPARE(count(c, u"SELECT COUNT(*) AS n FROM Station..tbNurseVitalSigns WHERE O2Sat LIKE ?"_s), saved);
    QCOMPARE(
        count(c, u"SELECT COUNT(DISTINCT O2Sat) AS n FROM Station..tbNurseVitalSigns WHERE O2Sat LIKE ?"_s),
        saved);
    QCOMPARE(
        count(c, u"SELECT COUNT(*) AS n FROM %1 a JOIN Station..tbNurseVitalSigns v ON v.IDNum = a.IDNum "
                 u"AND v.Marker = a.Marker WHERE v.O2Sat LIKE ?"_s.arg(workstation::AppliedSaves::Table)),
        kept);
}

QTEST_MAIN(TestOutageBench)
#include "tst_outagebench.moc"
