// Two processes saving the same admission at once, many times: the revisions stay
// numbered 1, 2, 3... without a gap or a repeat, and no save is lost.

#include "db/Connection.h"
#include "history/Revisions.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestConcurrentSaves final : public QObject
{
    Q_OBJECT

private slots:
    void revisionsGaplessUnderConcurrentSaves_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void revisionsGaplessUnderConcurrentSaves();
};

void TestConcurrentSaves::revisionsGaplessUnderConcurrentSaves()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    constexpr int saves = 40; // each
    const QString admission = u"2612002"_s;
    auto c = testsupport::freshForProgram(engine);
    const QString profile = testsupport::lastProfile().connectionString();

    std::array<QProcess, 2> stations;
    const QStringList names{u"WARD3-PC"_s, u"WARD4-PC"_s};
    const QStringList nurses{u"N1001"_s, u"N1002"_s};
    QTemporaryDir dir;
    const QString go = dir.filePath(u"go"_s);
    for (int i = 0; i < 2; ++i)
        stations[i].start(QStringLiteral(HISTORY_SAVER),
                          {profile, nurses[i], names[i], admission, QString::number(saves), go});
    for (QProcess& station : stations)
        QVERIFY(station.canReadLine() || station.waitForReadyRead(60000)); // "ready"
    QFile(go).open(QIODevice::WriteOnly); // both connected: they start together
    int written = 0;
    int asked = 0;
    for (QProcess& station : stations) {
        QVERIFY(station.waitForFinished(300000));
        QCOMPARE(station.exitCode(), 0);
        const QString output = QString::fromUtf8(station.readAllStandardOutput());
        const QString errors = QString::fromUtf8(station.readAllStandardError());
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const auto m = QRegularExpression(u"written (\\d+) asked (\\d+)"_s).match(output);
        QVERIFY2(m.hasMatch(), qPrintable(output));
        written += m.captured(1).toInt();
        asked += m.captured(2).toInt();
    }
    QCOMPARE(written, 2 * saves); // every save wrote, after the question where one was asked
    // The stations did meet: a run where one finished before the other began proves nothing.
    QVERIFY2(asked >= 5, qPrintable(u"only %1 saves met another station's save"_s.arg(asked)));

    const QList<history::Revision> all = history::Revisions::all(*c, admission);
    QCOMPARE(all.size(), written);
    QMap<QString, int> perStation;
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(all[i].number, i + 1);
        ++perStation[all[i].workstation];
    }
    QCOMPARE(perStation.value(names[0]), saves);
    QCOMPARE(perStation.value(names[1]), saves);
    // Each answer to the question is in the audit trail.
    QCOMPARE(
        c->query(
             u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE IDNum = ? AND Event = 'conflict answered'"_s,
             {admission})
            .value(0, u"n")
            .toInt(),
        asked);
    qInfo("%d saves, %d asked first", written, asked);
}

QTEST_MAIN(TestConcurrentSaves)
#include "tst_concurrentsaves.moc"
