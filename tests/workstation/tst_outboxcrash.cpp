// The workstation killed (kill -9) at every statement of sending its kept saves, and once after each
// save's commit: started again, it sends what is left, and every kept save is applied exactly once.

#include "admission/KeptSaves.h"
#include "db/RecordSet.h"
#include "record/RecordField.h"
#include "tests/support/TestDatabase.h"
#include "workstation/DraftKeyring.h"
#include "workstation/Outbox.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Admission = u"2612005"_s;
const QString Code = u"N1001"_s;
const QString Password = u"ward-demo-1"_s;
// Each round keeps this many fresh saves, so after N rounds the applied table must hold N × 2
// rows.
constexpr int SavesPerRound = 2;

// The outcome of one driver process. A run that times out returns the default: not killed, with
// empty output.
struct Run
{
    bool killed = false;
    QString output;
};

Run runDriver(const QStringList& arguments)
{
    QProcess driver;
    driver.start(QStringLiteral(OUTBOX_DRIVER), arguments);
    // A driver that is still running after 120 s yields an empty Run. The round then fails its
    // output check instead of hanging.
    if (!driver.waitForFinished(120000))
        return {};
    // Only a crash exit, such as from the driver's kill -9, counts as killed. Stdout and stderr
    // are joined so that a failing check can show both.
    return {driver.exitStatus() == QProcess::CrashExit,
            QString::fromUtf8(driver.readAllStandardOutput() + driver.readAllStandardError())};
}

} // namespace

class TestOutboxCrash final : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSendingAppliesEachOnce_data();
    void killedWhileSendingAppliesEachOnce();
};

void TestOutboxCrash::killedWhileSendingAppliesEachOnce_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("fault");
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("at each statement %s", name) << engine << u"statement"_s;
        QTest::addRow("after each commit %s", name) << engine << u"applied"_s;
    }
}

void TestOutboxCrash::killedWhileSendingAppliesEachOnce()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, fault);
    AR_REQUIRE_ENGINE(engine);
    auto owner = testsupport::freshForProgram(engine);
    const QString profile = testsupport::lastProfile().connectionString();
    QTemporaryDir state;
    QVERIFY(state.isValid());
    // Arguments shared by both driver runs: the database profile, the key directory, the nurse's
    // login and a station name.
    const QStringList base{profile, state.path(), Code, Password, u"WARD3-PC"_s};

    int round = 0;
    // The loop keeps going while the faulty run was killed. The first run that finishes ends it,
    // after ++round.
    for (bool killed = true; killed; ++round) {
        QVERIFY2(round < 200, "the driver was never left to finish");
        // Two saves of their own for this round, told apart by their pulse.
        workstation::DraftKeyring::unlock(Code, Password, state.path());
        const auto outbox = workstation::DraftKeyring::outboxFor(Code);
        QVERIFY(outbox);
        QStringList pulses;
        for (int i = 0; i < SavesPerRound; ++i) {
            record::NurseRecord entries;
            entries.idNum = Admission;
            // Pulse values are unique across rounds: round 0 keeps 1000 and 1001, and round 1
            // keeps 1002 and 1003.
            entries.setEntry(u"PulseRate", QString::number(1000 + round * SavesPerRound + i));
            pulses.append(entries.entry(u"PulseRate"));
            outbox->keep(
                admission::saves::keptRecord(entries, Admission, {}, {}, {Code, u"Santos, Ana"_s, -1}));
        }
        // The keyring is forgotten so that only the driver process holds the kept saves while it
        // sends.
        workstation::DraftKeyring::forget();

        // The driver gets the fault kind and round + 1, so each round's fault argument is one
        // higher than the last.
        const Run faulty = runDriver(base + QStringList{fault, QString::number(round + 1)});
        killed = faulty.killed;
        if (!killed)
            QVERIFY2(faulty.output.startsWith(u"sent "_s), qPrintable(faulty.output));
        // A clean second run must finish and report nothing left to send.
        const Run again = runDriver(base + QStringList{u"none"_s});
        QVERIFY2(!again.killed && again.output.contains(u" left 0"_s), qPrintable(again.output));

        for (const QString& pulse : pulses)
            QCOMPARE(owner
                         ->query(u"SELECT COUNT(*) AS n FROM Station..tbNurseVitalSigns WHERE IDNum = ? AND "
                                 u"PulseRate = ?"_s,
                                 {Admission, pulse})
                         .text(0, u"n")
                         .toInt(),
                     1);
        // Applied rows build up across rounds. After round 2 (the third round) there must be
        // exactly 6.
        QCOMPARE(
            owner->query(u"SELECT COUNT(*) AS n FROM Station..tbNurseOutboxApplied"_s).text(0, u"n").toInt(),
            (round + 1) * SavesPerRound);
    }
    // Killed at least once at every statement of the send (and after every commit), then left to finish.
    QVERIFY(round > SavesPerRound);
}

QTEST_GUILESS_MAIN(TestOutboxCrash)
#include "tst_outboxcrash.moc"
