/*
 * Checks WindowCall, which runs a database call for the window. The tests cover how each statement
 * runner outcome becomes either an Ending or an AppError, how a deadline read from SessionSettings
 * ends an endless statement and marks the session's ServerWatch unreachable, and how any answer
 * marks it reachable again. They also check that a second call made from inside the wait is
 * refused while the first is busy, and that the call's work runs on a thread other than the
 * test's. init makes the shared Session current and reachable; cleanup clears the deadline
 * setting, the wait hook and the fixed clock, so nothing carries over into the next test.
 */
#include "components/ServerWatch.h"
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "tests/support/HangingServer.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using components::WindowCall;
using Outcome = db::StatementRunner::Outcome;
using Kind = platform::AppError::Kind;

// Registers both enums with the meta-type system so that QTest data columns can carry them in
// endings_data.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Kind)

namespace {

// A wait that hands each tick to the test.
class TickedWait final : public WindowCall::Wait
{
public:
    // Keeps the callback; tick ignores the interval it is given, so the test's code runs once for
    // each tick WindowCall makes while it waits.
    explicit TickedWait(std::function<void()> onTick) : m_onTick(std::move(onTick)) {}
    void tick(std::chrono::milliseconds) override { m_onTick(); }

private:
    std::function<void()> m_onTick;
};

} // namespace

class TestWindowCall final : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at Qt's test locations, so anything stored under standard
    // paths during these tests stays out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();
    void endings_data();
    void endings();
    void deadlineMarksTheServerUnreachable_data() { engines(); }
    void deadlineMarksTheServerUnreachable();
    void answerMarksItReachableAgain_data() { engines(); }
    void answerMarksItReachableAgain();
    void callFromAWaitIsRefused_data() { engines(); }
    void callFromAWaitIsRefused();
    void callRunsOffTheWindowsThread_data() { engines(); }
    void callRunsOffTheWindowsThread();

private:
    // Shared data function for the engine tests: one engine column and one row per engine, both
    // from testsupport.
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }

    // One Session for the whole test object; init makes it current before each test, and the tests
    // then read its ServerWatch to see what WindowCall's static calls did.
    components::Session m_session;
};

void TestWindowCall::init()
{
    m_session.makeCurrent();
    // Starts each test with the server marked reached, so the spies below count only the change
    // that the test itself causes.
    m_session.serverWatch().reached();
}

void TestWindowCall::cleanup()
{
    // Writing an empty value removes the short deadline that some tests set.
    components::SessionSettings::write(WindowCall::DeadlineKey, {});
    // Drops the TickedWait factory, whose lambdas capture locals of a test that has already
    // returned.
    WindowCall::setShowWait({});
    // Unfixes the clock so that later tests read the real time.
    platform::Clock::setFixed({});
}

void TestWindowCall::endings_data()
{
    // saved tells whether ending returns or throws; failure and says are only read in the rows
    // that throw.
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<Kind>("failure");
    QTest::addColumn<QString>("says");
    QTest::newRow("done") << Outcome::Done << true << Kind::General << QString();
    QTest::newRow("commit not confirmed") << Outcome::SavedUnconfirmed << true << Kind::General << QString();
    QTest::newRow("refused") << Outcome::Failed << false << Kind::Database << u"no such table"_s;
    QTest::newRow("cancelled") << Outcome::Cancelled << false << Kind::General << u"was cancelled"_s;
    // The 30 seconds in the expected text comes from the 30s deadline that endings passes to
    // WindowCall::ending.
    QTest::newRow("timed out") << Outcome::TimedOut << false << Kind::ServerLost
                               << u"did not answer within 30 seconds"_s;
    QTest::newRow("lost") << Outcome::ConnectionLost << false << Kind::ServerLost << u"cannot be reached"_s;
}

void TestWindowCall::endings()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, saved);
    QFETCH(Kind, failure);
    QFETCH(QString, says);
    // Only the Failed row gets an error, and its engine text is what that row's description must
    // contain.
    db::StatementRunner::Result result{outcome, {}, false};
    if (outcome == Outcome::Failed)
        result.error = platform::AppError(Kind::Database, u"no such table"_s, u"details"_s);
    try {
        // ending either returns or throws AppError; the try/catch makes each row check that it
        // took the branch its saved column expects.
        const WindowCall::Ending ending = WindowCall::ending(result, 30s);
        QVERIFY(saved);
        // Only SavedUnconfirmed may map to Ending::SavedUnconfirmed; Done must give some other
        // ending.
        QCOMPARE(ending == WindowCall::Ending::SavedUnconfirmed, outcome == Outcome::SavedUnconfirmed);
    } catch (const platform::AppError& error) {
        QVERIFY2(!saved, qPrintable(error.description()));
        QCOMPARE(error.kind(), failure);
        QVERIFY2(error.description().contains(says), qPrintable(error.description()));
    }
}

void TestWindowCall::deadlineMarksTheServerUnreachable()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    // A deadline of 0.3, stored as text, so the endless statement is given up on after a short
    // wait.
    components::SessionSettings::write(WindowCall::DeadlineKey, u"0.3"_s);
    // A fixed clock makes the time in the message and in unreachableSince predictable, here 10:42.
    platform::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 42)));
    // Counts reachability changes; init left the server reached, so exactly one flip to
    // unreachable is expected.
    QSignalSpy changed(&m_session.serverWatch(), &components::ServerWatch::reachabilityChanged);

    try {
        // The statement never ends on its own, so only the deadline can end this call; reaching
        // QFAIL would mean that run returned normally.
        WindowCall::run(*c,
                        [engine](db::Connection& on) { on.query(testsupport::endlessStatement(engine)); });
        QFAIL("the endless statement ended");
    } catch (const platform::AppError& error) {
        QCOMPARE(error.kind(), Kind::ServerLost);
        QVERIFY2(error.description().contains(u"cannot be reached since 10:42"_s),
                 qPrintable(error.description()));
    }

    QVERIFY(!m_session.serverWatch().isReachable());
    QCOMPARE(m_session.serverWatch().unreachableSince(), QDateTime(QDate(2026, 3, 2), QTime(10, 42)));
    QCOMPARE(changed.size(), 1);
    // The same time shows up in the standing text that the window shows while the server is away.
    QCOMPARE(WindowCall::unreachableText(), u"The database server cannot be reached since 10:42."_s);
}

void TestWindowCall::answerMarksItReachableAgain()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    // Marks the server unreachable first, so that the answer below has a state to undo.
    m_session.serverWatch().unreachable(platform::Clock::now());
    QSignalSpy reached(&m_session.serverWatch(), &components::ServerWatch::serverReached);

    // A refusal is an answer too: the server is there.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, WindowCall::run(*c, [](db::Connection& on) {
                                 // The table does not exist, so the call throws, yet the server
                                 // did answer.
                                 on.query(u"SELECT * FROM nowhere"_s);
                             }));

    QVERIFY(m_session.serverWatch().isReachable());
    QCOMPARE(reached.size(), 1);
}

void TestWindowCall::callFromAWaitIsRefused()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    // The short deadline ends the outer endless call after a few ticks, so the test does not hang.
    components::SessionSettings::write(WindowCall::DeadlineKey, u"0.3"_s);
    std::optional<QString> refusal;
    bool busySeen = false;
    // The factory ignores both of its arguments and returns a TickedWait whose tick tries a nested
    // call, standing in for the window's event loop during the wait.
    WindowCall::setShowWait([&](const QString&, std::function<void()>) {
        return std::make_unique<TickedWait>([&] {
            // Records on every tick that WindowCall reports itself busy from inside the wait.
            busySeen = WindowCall::busy();
            // Only the first tick tries the nested call; later ticks just refresh busySeen.
            if (refusal)
                return;
            try {
                // What a timer or a queued click of the window would try.
                WindowCall::run(*c, [](db::Connection& on) { on.query(u"SELECT 1 AS one"_s); });
                // An empty text means the nested call ran, which the check on "still busy" below
                // then rejects.
                refusal = QString();
            } catch (const platform::AppError& error) {
                refusal = error.description();
            }
        });
    });

    // The outer call runs the endless statement, so the wait keeps ticking until the deadline ends
    // the call with an AppError.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, WindowCall::run(*c, [engine](db::Connection& on) {
                                 on.query(testsupport::endlessStatement(engine));
                             }));

    QVERIFY(busySeen);
    QVERIFY(refusal);
    QVERIFY2(refusal->contains(u"still busy"_s), qPrintable(*refusal));
    // busy must be cleared after the failed call as well, or the read below would be refused.
    QVERIFY(!WindowCall::busy());
    // And the connection serves the next call.
    QCOMPARE(
        WindowCall::read(
            *c, [](db::Connection& on) { return on.query(u"SELECT 2 AS two"_s).value(0, u"two").toInt(); }),
        2);
}

void TestWindowCall::callRunsOffTheWindowsThread()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    // The test's own thread plays the window's thread; the lambda must run on another one.
    const std::thread::id windows = std::this_thread::get_id();
    std::optional<std::thread::id> ranOn;

    // run returns only after the lambda has finished, so ranOn is already set when the checks
    // below read it.
    WindowCall::run(*c, [&](db::Connection& on) {
        on.query(u"SELECT 1 AS one"_s);
        ranOn = std::this_thread::get_id();
    });

    QVERIFY(ranOn);
    QVERIFY(*ranOn != windows);
}

QTEST_GUILESS_MAIN(TestWindowCall)
#include "tst_windowcall.moc"
