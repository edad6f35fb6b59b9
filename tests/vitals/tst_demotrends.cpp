// The demo hospital's trend patients: takings every 4 to 6 hours, not on the same minute,
// with the observations the early warning score needs; one deteriorating over the last
// 12 hours to a high score, one improving from high to low, one overdue. SQLite and
// PostgreSQL.
#include "platform/Clock.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Observations.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using vitals::Risk;

namespace {

struct Scored
{
    QDateTime time;
    std::optional<int> total;
    std::optional<Risk> risk;
    int dueWithinMinutes = 0;
};

// Every taking of the admission with its score, oldest first.
QList<Scored> scoredTakings(db::Connection& connection, const QString& idNum)
{
    const QHash<QString, vitals::Observations> observed = vitals::ObservationStore::load(connection, idNum);
    QList<Scored> scored;
    for (const vitals::Taking& taking : vitals::loadTakings(connection, idNum)) {
        const vitals::EarlyWarning score = vitals::earlyWarningOf(taking, observed.value(taking.marker));
        scored.prepend({taking.time, score.total(), score.risk(),
                        score.monitoring() ? score.monitoring()->intervalMinutes : 0});
    }
    return scored;
}

} // namespace

class tst_DemoTrends final : public QObject
{
    Q_OBJECT

private slots:
    void trends_data();
    void trends();
};

void tst_DemoTrends::trends_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

void tst_DemoTrends::trends()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    const auto connection = testsupport::freshDatabase(engine, testsupport::Content::Demo);
    const QDateTime now = platform::Clock::now();

    const QList<Scored> worse = scoredTakings(*connection, u"2612032"_s);
    const QList<Scored> better = scoredTakings(*connection, u"2612034"_s);
    const QList<Scored> overdue = scoredTakings(*connection, u"2612036"_s);
    for (const QList<Scored>& takings : {worse, better, overdue}) {
        QVERIFY(takings.size() >= 5);
        for (qsizetype i = 0; i < takings.size(); ++i) {
            QVERIFY(takings[i].risk); // every taking whole
            if (i == 0)
                continue;
            const qint64 minutes = takings[i - 1].time.secsTo(takings[i].time) / 60;
            QVERIFY2(minutes >= 4 * 60 && minutes <= 6 * 60, qPrintable(QString::number(minutes)));
            QVERIFY(takings[i - 1].time.time().minute() != takings[i].time.time().minute() ||
                    takings[i - 1].time.time().hour() != takings[i].time.time().hour());
        }
    }
    // Deteriorating: low 12 hours ago, high now.
    const auto before12Hours = std::find_if(worse.rbegin(), worse.rend(),
                                            [&](const Scored& s) { return s.time.secsTo(now) >= 12 * 3600; });
    QVERIFY(before12Hours != worse.rend());
    QCOMPARE(before12Hours->risk, std::optional(Risk::Low));
    QCOMPARE(worse.last().risk, std::optional(Risk::High));
    QVERIFY(worse.last().time.secsTo(now) < 3600);
    // Improving: high at first, low now, and not yet due.
    QCOMPARE(better.first().risk, std::optional(Risk::High));
    QCOMPARE(better.last().risk, std::optional(Risk::Low));
    QVERIFY(better.last().time.addSecs(60LL * better.last().dueWithinMinutes) > now);
    // Overdue: the last taking's next one was due before now.
    QVERIFY(overdue.last().dueWithinMinutes > 0);
    QVERIFY(overdue.last().time.addSecs(60LL * overdue.last().dueWithinMinutes) < now);
}

QTEST_MAIN(tst_DemoTrends)
#include "tst_demotrends.moc"
