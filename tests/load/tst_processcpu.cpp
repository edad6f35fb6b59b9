#include "bench/stations/ProcessCpu.h"

#include <QProcess>
#include <QTest>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// The station bench counts a server's CPU as the tree of its processes: this test's own process
// stands for the postmaster and a shell child for a backend.
class TestProcessCpu final : public QObject
{
    Q_OBJECT

private slots:
    void childrenCountAliveAndAfterTheyEnd();
};

void TestProcessCpu::childrenCountAliveAndAfterTheyEnd()
{
    using namespace stations;
    QProcess child;
    // Busy for a moment, then says so and waits to be ended, as a backend between statements.
    child.start(u"sh"_s,
                {u"-c"_s, u"i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done; echo busy; exec sleep 60"_s});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60000));

    QCOMPARE(ProcessCpu::postmasterOf(child.processId()), std::optional<qint64>(::getpid()));
    const double alive = ProcessCpu::serverTree(::getpid());
    // The live child's time is in the tree, not in this process's own.
    QVERIFY2(alive > ProcessCpu::self(), qPrintable(u"%1 <= %2"_s.arg(alive).arg(ProcessCpu::self())));

    child.kill();
    QVERIFY(child.waitForFinished());
    // Once ended and waited for, its time is still counted: a backend that ends during a run.
    QVERIFY(ProcessCpu::serverTree(::getpid()) >= alive);
}

QTEST_GUILESS_MAIN(TestProcessCpu)
#include "tst_processcpu.moc"
