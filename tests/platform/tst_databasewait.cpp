/*
 * Drives platform::DatabaseWait through tick(elapsed), the way a statement runner reports the time
 * spent waiting. The cases check several behaviours: the override cursor, then a modal window
 * naming the server and the time waited; a cancel callback called at most once; and the window and
 * cursor going away with the object. They also check that the application's timers do not fire
 * during the wait and that Cancel stops a real statement. That last case ticks from a
 * db::StatementRunner's progress callback while a long recursive query runs on SQLite.
 */
#include "db/Connection.h"
#include "db/StatementRunner.h"
#include "platform/widgets/DatabaseWait.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using platform::DatabaseWait;

namespace {

// The cursor shown over every window, or -1 for the windows' own.
int cursorShape()
{
    // Reads the application-wide override cursor.
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1;
}

// Collects the text of every QLabel under the window, at any depth.
QStringList labelTexts(QWidget* window)
{
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestDatabaseWait final : public QObject
{
    Q_OBJECT

private slots:
    void cursorThenWindow_data();
    void cursorThenWindow();
    void cursorAndWindowGoWithTheWait();
    void cancelAskedOnce_data();
    void cancelAskedOnce();
    void noCancelWhereTheEngineHasNone();
    void noTimerRunsWhileWaiting_data();
    void noTimerRunsWhileWaiting();
    void cancelStopsTheStatement();
};

void TestDatabaseWait::cursorThenWindow_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("waited");
    const int own = -1;
    // Rows either side of the 500 ms and 3000 ms steps. 754900 ms is 754.9 s, or 12 min 34.9 s,
    // shown as 12:34 with the part second dropped. Once the window shows, the cursor changes from
    // WaitCursor to BusyCursor.
    QTest::newRow("at once") << 0 << own << false << QString();
    QTest::newRow("before the cursor") << 499 << own << false << QString();
    QTest::newRow("cursor") << 500 << int(Qt::WaitCursor) << false << QString();
    QTest::newRow("before the window") << 2999 << int(Qt::WaitCursor) << false << QString();
    QTest::newRow("window") << 3000 << int(Qt::BusyCursor) << true << u"Time waited: 0:03"_s;
    QTest::newRow("minutes") << 754'900 << int(Qt::BusyCursor) << true << u"Time waited: 12:34"_s;
}

void TestDatabaseWait::cursorThenWindow()
{
    QFETCH(int, elapsed);
    QFETCH(int, cursor);
    QFETCH(bool, window);
    QFETCH(QString, waited);
    DatabaseWait wait(u"db.ward.example"_s, [] {});

    // As the runner calls it: each tick a little later.
    for (const int at : {0, elapsed / 2, elapsed})
        wait.tick(std::chrono::milliseconds(at));

    QCOMPARE(cursorShape(), cursor);
    // window() stays null until the window step is reached.
    QCOMPARE(wait.window() != nullptr, window);
    if (!window)
        return;
    QVERIFY(wait.window()->isVisible());
    QCOMPARE(wait.window()->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), wait.window());
    const QStringList texts = labelTexts(wait.window());
    QVERIFY2(texts.contains(u"Waiting for the database server (db.ward.example)…"_s),
             qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(waited), qPrintable(texts.join(u'|')));
}

void TestDatabaseWait::cursorAndWindowGoWithTheWait()
{
    // QPointer turns null when the dialog is deleted, proving the wait's destructor deletes its
    // window.
    QPointer<QDialog> window;
    {
        DatabaseWait wait(u"db"_s, [] {});
        wait.tick(DatabaseWait::WindowAfter);
        window = wait.window();
        QVERIFY(window);
    }
    QVERIFY(!window);
    QCOMPARE(cursorShape(), -1);
}

void TestDatabaseWait::cancelAskedOnce_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestDatabaseWait::cancelAskedOnce()
{
    QFETCH(bool, escape);
    int asked = 0;
    DatabaseWait wait(u"db"_s, [&] { ++asked; });
    wait.tick(DatabaseWait::WindowAfter);
    QVERIFY(wait.cancelButton());

    // Presses twice with a tick between. The callback must run once, and the button must be left
    // disabled with the window still shown.
    for (int i = 0; i < 2; ++i) {
        if (escape)
            QTest::keyClick(wait.window(), Qt::Key_Escape);
        else
            wait.cancelButton()->click();
        wait.tick(DatabaseWait::WindowAfter + 100ms);
    }

    QCOMPARE(asked, 1);
    QVERIFY(wait.window()->isVisible());
    QVERIFY(!wait.cancelButton()->isEnabled());
}

void TestDatabaseWait::noCancelWhereTheEngineHasNone()
{
    // An empty callback means no Cancel button and no push buttons at all, and Escape leaves the
    // window open.
    DatabaseWait wait(u"db"_s, {});
    wait.tick(DatabaseWait::WindowAfter);
    QVERIFY(wait.window());
    QVERIFY(!wait.cancelButton());
    QVERIFY(wait.window()->findChildren<QPushButton*>().isEmpty());
    QTest::keyClick(wait.window(), Qt::Key_Escape);
    QVERIFY(wait.window()->isVisible());
}

void TestDatabaseWait::noTimerRunsWhileWaiting_data()
{
    QTest::addColumn<int>("from");
    QTest::newRow("before the window") << 0;
    QTest::newRow("with the window") << 3000;
}

// The window's timers (the draft writer, the idle lock, the outbox sender) wait for the call.
void TestDatabaseWait::noTimerRunsWhileWaiting()
{
    QFETCH(int, from);
    QWidget window;
    window.show();
    int fired = 0;
    // A 1 ms timer on a shown window would fire many times in the 200 ms the ticks below take,
    // unless the wait holds it back.
    QTimer timer(&window);
    timer.setInterval(1ms);
    connect(&timer, &QTimer::timeout, &window, [&] { ++fired; });
    timer.start();
    {
        DatabaseWait wait(u"db"_s, [] {});
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(10ms);
            wait.tick(std::chrono::milliseconds(from + i * 10));
        }
        QCOMPARE(fired, 0);
    }
    // The timer was due all along: it runs once the wait is over.
    QTRY_VERIFY(fired > 0);
}

// The wait window's Cancel, pressed while a statement runs, stops it on the engine.
void TestDatabaseWait::cancelStopsTheStatement()
{
    // An empty SQLite database is enough. Counting to 10^12 through a recursive CTE runs long
    // enough for the window to appear and Cancel to be pressed.
    auto c = testsupport::freshDatabase(db::Engine::SQLite, testsupport::Content::Empty);
    db::StatementRunner runner(*c);
    DatabaseWait wait(u"db"_s, [&] { runner.cancel(); });

    const auto stopped = runner.run(
        [](db::Connection& connection) {
            connection.query(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             u"WHERE i < 1000000000000) SELECT COUNT(*) FROM n"_s);
        },
        0ms,
        [&](std::chrono::milliseconds elapsed) {
            wait.tick(elapsed);
            // The button is disabled after the first press, so only one click is sent.
            if (wait.window() && wait.cancelButton()->isEnabled())
                QTest::mouseClick(wait.cancelButton(), Qt::LeftButton);
        });

    QCOMPARE(stopped.outcome, db::StatementRunner::Outcome::Cancelled);
    // The window had appeared, so the statement was stopped only after it had run past the window
    // step.
    QVERIFY(wait.window());
}

QTEST_MAIN(TestDatabaseWait)
#include "tst_databasewait.moc"
