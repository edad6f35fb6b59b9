/*
 * Tests db::StatementRunner, which runs a callable against a Connection on a thread kept for that
 * connection, under a deadline, and returns a Result whose outcome, error and connectionLost
 * fields the tests check. The pure mappings, outcomeOf and ServerCancel::isUnconfirmedCommit, are
 * checked from data tables with no database. The other tests use real databases, one row per
 * engine. They count rows in the probe table Station..tbRunnerProbe to see which writes survived a
 * call. The cases cover nested calls, rollback after a failure, cancel at the deadline or from
 * another thread, the wait callback, a terminated backend, a stopped backend, and a commit held by
 * a missing synchronous standby.
 */
#include "db/Connection.h"
#include "db/ServerCancel.h"
#include "db/StatementRunner.h"
#include "platform/AppError.h"
#include "tests/support/HangingServer.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"

#include <QTest>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Outcome = db::StatementRunner::Outcome;
using Stop = db::StatementRunner::Stop;
using Kind = platform::AppError::Kind;

// Registers the aliased types so QTest data columns can hold them and QFETCH can read them back.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(std::optional<Kind>)

namespace {

// Asks the server for the PostgreSQL process id serving this connection; the tests compare it
// before and after a call to tell a kept session from a reopened one.
int backendPid(db::Connection& c)
{
    return c.query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toInt();
}

// Each insertProbe adds one row, so this count shows how many of a test's writes were committed.
int probeRows(db::Connection& c)
{
    return c.query(u"SELECT COUNT(*) AS n FROM Station..tbRunnerProbe"_s).value(0, u"n").toInt();
}

// Must run before any insertProbe or probeRows on that database; freshDatabase alone does not
// create the table.
void makeProbe(db::Connection& c)
{
    c.execute(u"CREATE TABLE Station..tbRunnerProbe (n INTEGER)"_s);
}

// Each caller gets its own empty database with the probe table made, so every test starts from
// zero probe rows.
std::unique_ptr<db::Connection> probedDatabase(db::Engine engine)
{
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    makeProbe(*c);
    return c;
}

// The value is bound through the placeholder; outside a transaction the insert stands on its own.
void insertProbe(db::Connection& c)
{
    c.execute(u"INSERT INTO Station..tbRunnerProbe (n) VALUES (?)"_s, {1});
}

// A save: one row in a transaction of its own.
void saveProbe(db::Connection& c)
{
    // If the insert throws, commit is never reached, so a failed save commits nothing.
    db::Transaction t(c);
    insertProbe(c);
    t.commit();
}

// Waits until the PostgreSQL backend `pid` runs a statement, asked from a connection of its own
// (on a thread without an event loop).
bool waitUntilActive(int pid)
{
    // A separate connection from the profile of the last database made, because the watched
    // connection is busy running its statement and cannot be asked.
    db::Connection watcher(testsupport::lastProfile());
    watcher.open();
    // 1500 tries with 20 ms sleeps bound the wait at about 30 seconds plus query time; false means
    // the backend never showed as running.
    for (int tries = 0; tries < 1500; ++tries) {
        // pg_stat_activity reports the state 'active' only while the backend executes a statement,
        // so an idle session between statements does not count.
        if (watcher.query(u"SELECT state FROM pg_stat_activity WHERE pid = ?"_s, {pid}).text(0, u"state") ==
            u"active"_s)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

// Each *_data slot fills the rows that QTest runs its paired slot with, once per row.
class TestStatementRunner final : public QObject
{
    Q_OBJECT

private slots:
    void outcomeOfAnEnding_data();
    void outcomeOfAnEnding();
    void unconfirmedCommitWarning_data();
    void unconfirmedCommitWarning();
    void callEndsWithItsOutcome_data() { engines(); }
    void callEndsWithItsOutcome();
    void callsRunOnTheConnectionsOwnThread_data() { engines(); }
    void callsRunOnTheConnectionsOwnThread();
    void failedCallIsRolledBack_data() { engines(); }
    void failedCallIsRolledBack();
    void deadlineCancelsOnTheServer_data() { engines(); }
    void deadlineCancelsOnTheServer();
    void cancelFromAnotherThread_data() { engines(); }
    void cancelFromAnotherThread();
    void waitingCallerGetsItsThreadBack_data() { engines(); }
    void waitingCallerGetsItsThreadBack();
    void lostConnectionReopenedDuringTheCall_data();
    void lostConnectionReopenedDuringTheCall();
    void hangingServerIsGivenUp_data();
    void hangingServerIsGivenUp();
    void commitNotConfirmedByStandbyIsSaved_data();
    void commitNotConfirmedByStandbyIsSaved();

private:
    // Adds the engine column and one row per engine; each test then passes the fetched engine to
    // AR_REQUIRE_ENGINE before it touches a database.
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
};

// The stop decides the outcome whenever the call failed: a ServerLost failure after a cancel still
// gives Cancelled, not ConnectionLost. A stop with no failure gives Done, because the call
// finished before the stop took. A set commitUnconfirmed gives SavedUnconfirmed in every row that
// has it, whatever the failure or the stop.
void TestStatementRunner::outcomeOfAnEnding_data()
{
    QTest::addColumn<std::optional<Kind>>("failure");
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<bool>("commitUnconfirmed");
    QTest::addColumn<Outcome>("outcome");
    // An empty optional stands for a call that ended without an error.
    const std::optional<Kind> none;
    QTest::newRow("done") << none << Stop::None << false << Outcome::Done;
    QTest::newRow("refused") << std::optional(Kind::Database) << Stop::None << false << Outcome::Failed;
    QTest::newRow("lost") << std::optional(Kind::ServerLost) << Stop::None << false
                          << Outcome::ConnectionLost;
    QTest::newRow("cancelled") << std::optional(Kind::Database) << Stop::Cancelled << false
                               << Outcome::Cancelled;
    QTest::newRow("cancelled, given up")
        << std::optional(Kind::ServerLost) << Stop::Cancelled << false << Outcome::Cancelled;
    QTest::newRow("timed out") << std::optional(Kind::Database) << Stop::TimedOut << false
                               << Outcome::TimedOut;
    QTest::newRow("timed out, given up")
        << std::optional(Kind::ServerLost) << Stop::TimedOut << false << Outcome::TimedOut;
    QTest::newRow("ended before the cancel took") << none << Stop::Cancelled << false << Outcome::Done;
    QTest::newRow("commit cancelled in its standby wait")
        << none << Stop::TimedOut << true << Outcome::SavedUnconfirmed;
    QTest::newRow("committed, then terminated in its standby wait")
        << std::optional(Kind::ServerLost) << Stop::Cancelled << true << Outcome::SavedUnconfirmed;
    QTest::newRow("commit's standby wait ended by the server's own time-out")
        << none << Stop::None << true << Outcome::SavedUnconfirmed;
}

void TestStatementRunner::outcomeOfAnEnding()
{
    QFETCH(std::optional<Kind>, failure);
    QFETCH(Stop, stop);
    QFETCH(bool, commitUnconfirmed);
    QFETCH(Outcome, outcome);
    // The static mapping is called directly, with no connection or thread involved.
    QCOMPARE(db::StatementRunner::outcomeOf(failure, stop, commitUnconfirmed), outcome);
}

// Only a WARNING with SQLSTATE 01000 and one of the server's two standby-wait texts counts. The
// same text as a NOTICE, another 01000 warning, or another state is rejected.
void TestStatementRunner::unconfirmedCommitWarning_data()
{
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("unconfirmed");
    // The server's own texts (syncrep.c).
    QTest::newRow("cancel request") << u"WARNING"_s << u"01000"_s
                                    << u"canceling wait for synchronous replication due to user request"_s
                                    << true;
    QTest::newRow("terminated")
        << u"WARNING"_s << u"01000"_s
        << u"canceling the wait for synchronous replication and terminating connection due "
           u"to administrator command"_s
        << true;
    // Severity and state match the server's own warning here, so only the text can tell them
    // apart.
    QTest::newRow("a function's own warning")
        << u"WARNING"_s << u"01000"_s << u"ward has no beds left"_s << false;
    QTest::newRow("no transaction") << u"WARNING"_s << u"25P01"_s << u"there is no transaction in progress"_s
                                    << false;
    QTest::newRow("a notice of that text")
        << u"NOTICE"_s << u"00000"_s << u"canceling wait for synchronous replication due to user request"_s
        << false;
}

void TestStatementRunner::unconfirmedCommitWarning()
{
    QFETCH(QString, severity);
    QFETCH(QString, sqlState);
    QFETCH(QString, message);
    QFETCH(bool, unconfirmed);
    QCOMPARE(db::ServerCancel::isUnconfirmedCommit(severity, sqlState, message), unconfirmed);
}

void TestStatementRunner::callEndsWithItsOutcome()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = probedDatabase(engine);
    db::StatementRunner runner(*c);

    // The runner passes its connection to saveProbe; 10 s is far beyond what one insert needs, so
    // the call must end as Done.
    const auto saved = runner.run(saveProbe, 10s);

    QCOMPARE(saved.outcome, Outcome::Done);
    QVERIFY(!saved.error);
    QVERIFY(!saved.connectionLost);
    QCOMPARE(probeRows(*c), 1);
    // anyWaiting is static and covers every runner, so a registration left behind by this call
    // would show here.
    QVERIFY(!db::StatementRunner::anyWaiting());
}

// Every call of a connection runs on one thread of its own, kept between calls; a call made inside
// a call on the same connection runs there at once instead of waiting for itself.
void TestStatementRunner::callsRunOnTheConnectionsOwnThread()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = probedDatabase(engine);
    auto other = probedDatabase(engine);
    db::StatementRunner runner(*c);
    // Thread ids in call order: the two top-level calls, the nested call on the same connection,
    // then the call on the other connection.
    std::vector<std::thread::id> ran;
    const auto noteThread = [&ran](db::Connection& connection) {
        ran.push_back(std::this_thread::get_id());
        insertProbe(connection);
    };

    QCOMPARE(runner.run(noteThread, 10s).outcome, Outcome::Done);
    // A second runner made on the same connection still lands on that connection's thread, so the
    // thread belongs to the connection, not to the runner.
    QCOMPARE(db::StatementRunner(*c).run(noteThread, 10s).outcome, Outcome::Done);
    // Both start as Failed, so a nested call that never ran fails the comparisons below.
    Outcome inner = Outcome::Failed;
    Outcome onTheOther = Outcome::Failed;
    const auto outer = runner.run(
        [&](db::Connection& connection) {
            inner = db::StatementRunner(connection).run(noteThread, 10s).outcome;
            // The other connection has its own thread, so this call goes there rather than running
            // inline on the outer call's thread.
            onTheOther = db::StatementRunner(*other).run(noteThread, 10s).outcome;
        },
        10s);

    QCOMPARE(outer.outcome, Outcome::Done);
    QCOMPARE(inner, Outcome::Done);
    QCOMPARE(onTheOther, Outcome::Done);
    // Four notes: two top-level calls, the nested one, and the one on the other connection.
    QCOMPARE(ran.size(), 4u);
    QVERIFY(ran[0] != std::this_thread::get_id());
    QCOMPARE(ran[1], ran[0]);
    QCOMPARE(ran[2], ran[0]);
    QVERIFY(ran[3] != ran[0]);
    // Three inserts landed on c (two top-level and the nested one) and one on the other
    // connection.
    QCOMPARE(probeRows(*c), 3);
    QCOMPARE(probeRows(*other), 1);
}

void TestStatementRunner::failedCallIsRolledBack()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = probedDatabase(engine);
    db::StatementRunner runner(*c);

    // Begun without a guard: the runner itself leaves no transaction open.
    const auto refused = runner.run(
        [](db::Connection& connection) {
            connection.beginTrans();
            insertProbe(connection);
            // The table does not exist, so this throws a Database error while the first insert
            // sits in an open transaction and commitTrans is never reached.
            connection.execute(u"INSERT INTO Station..tbNoSuchTable (n) VALUES (?)"_s, {1});
            connection.commitTrans();
        },
        10s);

    QCOMPARE(refused.outcome, Outcome::Failed);
    QVERIFY(refused.error);
    QCOMPARE(refused.error->kind(), Kind::Database);
    // The transaction opened inside the call must have been rolled back, which is why no probe row
    // remains.
    QVERIFY(!c->inTransaction());
    QCOMPARE(probeRows(*c), 0);
}

void TestStatementRunner::deadlineCancelsOnTheServer()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = probedDatabase(engine);
    db::StatementRunner runner(*c);

    const auto late = runner.run(
        [engine](db::Connection& connection) {
            db::Transaction t(connection);
            insertProbe(connection);
            // endlessStatement never finishes by itself; with the 300 ms deadline the runner has
            // it stopped, and the error ends the call before t.commit().
            connection.query(testsupport::endlessStatement(engine));
            t.commit();
        },
        300ms);

    QCOMPARE(late.outcome, Outcome::TimedOut);
    QVERIFY(late.error);
    // The server stopped the statement itself: the connection stays.
    QVERIFY(!late.connectionLost);
    QVERIFY(!c->inTransaction());
    QCOMPARE(probeRows(*c), 0);
}

void TestStatementRunner::cancelFromAnotherThread()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    db::StatementRunner runner(*c);
    // The test depends on the runner being able to send a cancel, so this is checked before the
    // run starts.
    QVERIFY(runner.canCancel());
    // Only PostgreSQL gets a backend pid; 0 marks the other engines, for which the canceller skips
    // the activity check.
    const int pid = engine == db::Engine::PostgreSQL ? backendPid(*c) : 0;

    // A jthread joins when it goes out of scope, so the canceller has finished before the test
    // body returns.
    std::jthread canceller([&] {
        // A cancel is for the call that runs: wait until it does. PostgreSQL takes it for the
        // statement running at that moment, so there wait until the server runs it.
        while (!db::StatementRunner::anyWaiting())
            std::this_thread::sleep_for(1ms);
        // If the backend never shows as active within the watcher's limit, no cancel is sent and
        // the comparison with Cancelled below fails.
        if (pid == 0 || waitUntilActive(pid))
            runner.cancel();
    });
    // The expected outcome is Cancelled, so the 0ms deadline passed here must not end the call as
    // TimedOut.
    const auto stopped = runner.run(
        [engine](db::Connection& connection) { connection.query(testsupport::endlessStatement(engine)); },
        0ms);

    QCOMPARE(stopped.outcome, Outcome::Cancelled);
    QVERIFY(!stopped.connectionLost);
    // The same connection still answers a plain query afterwards, and on PostgreSQL the same
    // backend serves it, so the cancel stopped the statement without closing the session.
    QCOMPARE(c->query(u"SELECT 2 AS n"_s).value(0, u"n").toInt(), 2);
    if (pid != 0)
        QCOMPARE(backendPid(*c), pid);
}

void TestStatementRunner::waitingCallerGetsItsThreadBack()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Empty);
    db::StatementRunner runner(*c);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id callThread;
    int ticks = 0;
    bool seenWaiting = false;
    // Holds the result of the run started from inside the wait callback; it is set on the first
    // tick only.
    std::optional<db::StatementRunner::Result> nested;

    // The caller's Cancel, pressed while it waits (as the wait window's button is).
    const auto stopped = runner.run(
        [&](db::Connection& connection) {
            callThread = std::this_thread::get_id();
            connection.query(testsupport::endlessStatement(engine));
        },
        0ms,
        [&](std::chrono::milliseconds) {
            // The callback runs on the caller's thread while the call is still outstanding, which
            // is why the call counts as waiting here.
            seenWaiting = db::StatementRunner::anyWaiting();
            // A handler reached meanwhile that wants the connection too.
            if (!nested)
                nested = runner.run([](db::Connection& connection) { connection.query(u"SELECT 1"_s); }, 0ms);
            // The third tick cancels, so ticks is at least 3 when the call ends.
            if (++ticks == 3)
                runner.cancel();
        });

    QCOMPARE(stopped.outcome, Outcome::Cancelled);
    // The connection is busy with the endless statement, so the run started from the waiting
    // caller ends as Failed instead of waiting for it.
    QCOMPARE(nested->outcome, Outcome::Failed);
    QVERIFY(ticks >= 3);
    QVERIFY(seenWaiting);
    QVERIFY(!db::StatementRunner::anyWaiting());
    // The work ran on another thread; that is what left the caller's thread free to run the
    // callback meanwhile.
    QVERIFY(callThread != caller);
}

void TestStatementRunner::lostConnectionReopenedDuringTheCall_data()
{
    // Only PostgreSQL rows: the test ends the session through pg_terminate_backend.
    testsupport::addPostgresRow();
}

// A read whose connection was lost is run once more on a reopened one, as without the runner; the
// connection reopened on the database thread serves the caller's thread afterwards.
void TestStatementRunner::lostConnectionReopenedDuringTheCall()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = probedDatabase(engine);
    const int pid = backendPid(*c);
    {
        // A separate admin connection terminates c's backend, so c's session is dead before the
        // runner's first statement uses it.
        db::Connection admin(testsupport::lastProfile());
        admin.open();
        admin.query(u"SELECT pg_terminate_backend(?)"_s, {pid});
    }
    db::StatementRunner runner(*c);
    int rows = -1;

    const auto read = runner.run([&](db::Connection& connection) { rows = probeRows(connection); }, 10s);

    QCOMPARE(read.outcome, Outcome::Done);
    // The read succeeded on the reopened connection, so the call is Done and connectionLost stays
    // false.
    QVERIFY(!read.connectionLost);
    QCOMPARE(rows, 0);
    const int reopened = backendPid(*c);
    // A different pid shows the read ran on a new backend.
    QVERIFY(reopened != pid);
    QVERIFY(runner.canCancel());
    // This insert runs on the caller's thread, on the connection that was reopened on the runner's
    // thread.
    insertProbe(*c);
    QCOMPARE(probeRows(*c), 1);
}

void TestStatementRunner::hangingServerIsGivenUp_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("inTransaction");
    // Both rows are PostgreSQL: a plain read, and a save inside a transaction.
    QTest::newRow("read, postgres") << db::Engine::PostgreSQL << false;
    QTest::newRow("save, postgres") << db::Engine::PostgreSQL << true;
}

void TestStatementRunner::hangingServerIsGivenUp()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, inTransaction);
    AR_REQUIRE_ENGINE(engine);
    auto c = probedDatabase(engine);
    const int pid = backendPid(*c);
    db::StatementRunner runner(*c);
    // With the backend stopped, the server answers neither the statement nor a server-side cancel,
    // so the run can end only by the runner giving the connection up after the deadline and this
    // grace.
    runner.setGrace(300ms);

    std::optional<db::StatementRunner::Result> hung;
    {
        // The backend is stopped only inside this block; it resumes before the checks below use
        // the same database.
        const testsupport::StoppedBackend backend(pid);
        QVERIFY(backend.stopped());
        hung = runner.run(
            [inTransaction](db::Connection& connection) {
                if (inTransaction)
                    saveProbe(connection);
                else
                    probeRows(connection);
            },
            300ms);
    }

    QCOMPARE(hung->outcome, Outcome::TimedOut);
    QVERIFY(hung->connectionLost);
    // Even the save, whose transaction was open when the connection was given up, leaves c outside
    // a transaction.
    QVERIFY(!c->inTransaction());
    // The next statement reopens the connection, on a backend of its own; nothing was saved.
    QCOMPARE(probeRows(*c), 0);
    QVERIFY(backendPid(*c) != pid);
}

void TestStatementRunner::commitNotConfirmedByStandbyIsSaved_data()
{
    // Only PostgreSQL rows: synchronous replication is a PostgreSQL setting.
    testsupport::addPostgresRow();
}

// A COMMIT that waits for a synchronous standby that is not there: cancelled at the deadline,
// the server keeps the transaction, and the runner says so.
void TestStatementRunner::commitNotConfirmedByStandbyIsSaved()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    // A server of its own, because ALTER SYSTEM changes a server-wide setting that would hold up
    // commits in the other tests.
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    db::Connection c(server.profile());
    c.open();
    // The private server has none of freshDatabase's setup, so the Station schema is made here
    // before the probe table.
    c.execute(u"CREATE SCHEMA Station"_s);
    makeProbe(c);
    // Names a standby that never connects, so every COMMIT waits for a confirmation that never
    // comes.
    c.execute(u"ALTER SYSTEM SET synchronous_standby_names = 'absent_standby'"_s);
    c.query(u"SELECT pg_reload_conf()"_s);
    // pg_reload_conf only signals the reload; the loop polls SHOW until this session sees the new
    // value, and fails the test if it never does.
    QVERIFY(QTest::qWaitFor([&] {
        return c.query(u"SHOW synchronous_standby_names"_s).text(0, u"synchronous_standby_names") ==
               u"absent_standby"_s;
    }));
    db::StatementRunner runner(c);

    // The COMMIT waits for ever: a deadline that a loaded machine cannot reach before it.
    const auto saved = runner.run(saveProbe, 3s);

    // The commit was cancelled in its standby wait after the server had kept the transaction, so
    // the result is SavedUnconfirmed rather than TimedOut.
    QCOMPARE(saved.outcome, Outcome::SavedUnconfirmed);
    QVERIFY(!saved.connectionLost);
    // A new connection checks from outside that the row is committed and visible.
    db::Connection other(server.profile());
    other.open();
    QCOMPARE(probeRows(other), 1);
}

// The runner tests need no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestStatementRunner)
#include "tst_statementrunner.moc"
