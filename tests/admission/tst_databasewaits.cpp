#include "admission/frmAdmissionRecord.h"
#include "components/ServerWatch.h"
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "hospital/DemoData.h"
#include "hospital/Schema.h"
#include "platform/Clock.h"
#include "platform/widgets/DatabaseWait.h"
#include "platform/widgets/MsgBox.h"
#include "record/RecordField.h"
#include "reports/Report.h"
#include "reports/ReportAccess.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/HangingServer.h"
#include "tests/support/PrivateServer.h"
#include "workstation/widgets/IdleLock.h"
#include "workstation/widgets/Workstation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using components::WindowCall;
using platform::MsgBox;

// The admission window while the database makes it wait: the wait window over it, nothing of the
// window running meanwhile, and what the nurse is told when the call ends.
namespace {

const QString Admission = u"2612005"_s; // a nurse profile and two takings

// The wait as the program shows it (the real wait window), opened at the first tick, and each
// tick handed to the test once the window is up.
class DrivenWait final : public WindowCall::Wait
{
public:
    using Step = std::function<void(platform::DatabaseWait& wait, int tick)>;
    DrivenWait(const QString& host, std::function<void()> cancel, Step step)
        : m_wait(host, std::move(cancel)), m_step(std::move(step))
    {}
    void tick(std::chrono::milliseconds elapsed) override
    {
        m_wait.tick(elapsed + platform::DatabaseWait::WindowAfter);
        if (m_wait.window())
            m_step(m_wait, m_ticks++);
    }

private:
    platform::DatabaseWait m_wait;
    Step m_step;
    int m_ticks = 0;
};

void driveWaits(const DrivenWait::Step& step)
{
    WindowCall::setShowWait([step](const QString& host, std::function<void()> cancel) {
        return std::make_unique<DrivenWait>(host, std::move(cancel), step);
    });
}

class Ward final : public testsupport::AdmissionWard
{
public:
    explicit Ward(db::Engine engine) : AdmissionWard(engine) { open(); }
    Ward(std::unique_ptr<db::Connection> connection, const db::Profile& profile)
        : AdmissionWard(std::move(connection), profile)
    {
        open();
    }

    // A new entry in the loaded record.
    void enter(const QString& history)
    {
        form->txtBriefHistory->setPlainText(history);
        form->chkWithPrint->setChecked(false);
    }
    QString storedHistory()
    {
        return reader
            ->query(u"SELECT BriefHistory FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {Admission})
            .text(0, u"BriefHistory");
    }
    int takings()
    {
        return reader
            ->query(u"SELECT COUNT(*) AS n FROM Station..tbNurseVitalSigns WHERE IDNum = ?"_s, {Admission})
            .value(0, u"n")
            .toInt();
    }
    QString shownTexts()
    {
        QStringList texts;
        for (const auto& shown : MsgBox::takeShown())
            texts.append(shown.text);
        return texts.join(u"\n---\n"_s);
    }
};

// In the diagram the admission window opened: one stroke, Save, and Exit.
void drawAndSaveTheDiagram()
{
    frmAnatomicalDiagram* diagram = testsupport::AdmissionWard::drawOnOpenDiagram();
    if (!diagram)
        return;
    diagram->findChild<QPushButton*>(u"cmdSave"_s)->click();
    diagram->findChild<QPushButton*>(u"cmdExit"_s)->click();
}

} // namespace

class TestDatabaseWaits final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MsgBox::setScripted(true);
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
    }
    void init() { MsgBox::reset(); }
    void cleanup()
    {
        WindowCall::setShowWait({});
        components::SessionSettings::write(WindowCall::DeadlineKey, {});
        platform::Clock::setFixed({});
        components::ReleaseComponents();
    }

    void nothingOfTheWindowRunsWhileItWaits();
    void hangingSaveEndsWithEntriesKept_data();
    void hangingSaveEndsWithEntriesKept();
    void stoppedServerThenSaveAfterItsReturn_data() { testsupport::addPostgresRow(); }
    void stoppedServerThenSaveAfterItsReturn();
    void commitTheStandbyDidNotConfirmIsSaved_data();
    void commitTheStandbyDidNotConfirmIsSaved();
    void hangingServerWhileAReportIsRead_data() { testsupport::addPostgresRow(); }
    void hangingServerWhileAReportIsRead();

private:
    QTemporaryDir m_state;
};

// A save that waits for another connection's write lock; meanwhile every timer of the window
// fires, an hour after the nurse's last key press, and her Save is pressed again.
void TestDatabaseWaits::nothingOfTheWindowRunsWhileItWaits()
{
    Ward ward(db::Engine::SQLite);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    QVERIFY(f.isLoaded());
    ward.enter(u"written while the server was slow"_s);
    const int takingsBefore = ward.takings();
    ward.reader->beginTrans();
    ward.reader->execute(u"UPDATE Station..tbNurseProfile SET BriefHistory = BriefHistory WHERE IDNum = ?"_s,
                         {u"none"_s});

    bool waitWindowSeen = false;
    int timersFired = 0;
    driveWaits([&](platform::DatabaseWait& wait, int tick) {
        if (tick > 0)
            return;
        waitWindowSeen = QApplication::activeModalWidget() == wait.window();
        platform::Clock::setFixed(platform::Clock::now().addSecs(3600));
        for (QTimer* timer : f.findChildren<QTimer*>())
            if (QMetaObject::invokeMethod(timer, "timeout"))
                ++timersFired;
        // A click that was queued before the wait window blocked the input.
        f.cmdOption[0]->click();
        ward.reader->rollbackTrans(); // the lock goes: the save goes on
    });

    ward.click(f.cmdOption[0]);

    QVERIFY(waitWindowSeen);
    QVERIFY(timersFired > 0);
    QVERIFY2(!f.workstation().idleLock().isLocked(), "the idle lock ran during the wait");
    QCOMPARE(ward.storedHistory(), u"written while the server was slow"_s);
    QCOMPARE(ward.takings(), takingsBefore + 1);
    // The second Save was turned away, and said so; the first one saved.
    const QString shown = ward.shownTexts();
    QVERIFY2(shown.contains(u"still busy"_s), qPrintable(shown));
    QVERIFY(!f.isLoaded());
    QVERIFY(!f.lblSaved->text().isEmpty());
    QVERIFY(!WindowCall::busy());
}

void TestDatabaseWaits::hangingSaveEndsWithEntriesKept_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("pressCancel");
    QTest::addColumn<QString>("says");
    QTest::newRow("cancel-postgres") << db::Engine::PostgreSQL << true << u"was cancelled"_s;
    QTest::newRow("deadline-postgres") << db::Engine::PostgreSQL << false << u"cannot be reached since"_s;
}

// The server's process stops answering in the middle of a save: the wait window's Cancel, or the
// deadline, ends the wait; nothing is saved, the entries stay, and once the server answers again
// the same Save goes through without a restart.
void TestDatabaseWaits::hangingSaveEndsWithEntriesKept()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, pressCancel);
    QFETCH(QString, says);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    QVERIFY(f.isLoaded());
    const QString before = ward.storedHistory();
    ward.enter(u"written while the server hung"_s);
    const int pid = ward.shared().query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toInt();
    components::SessionSettings::write(WindowCall::DeadlineKey, pressCancel ? u"600"_s : u"1"_s);
    testsupport::StoppedBackend backend(
        pid); // the save's first statement finds a server that does not answer
    bool cancelShown = false;
    driveWaits([&](platform::DatabaseWait& wait, int tick) {
        if (pressCancel && tick == 3 && wait.cancelButton()) {
            cancelShown = true;
            wait.cancelButton()->click();
        }
    });

    ward.click(f.cmdOption[0]);

    QVERIFY(backend.stopped());
    QCOMPARE(cancelShown, pressCancel);
    const QString shown = ward.shownTexts();
    QVERIFY2(shown.contains(u"The admission record was not saved."_s), qPrintable(shown));
    QVERIFY2(shown.contains(says), qPrintable(shown));
    // It answered not even the cancel: the session knows the server is gone.
    QVERIFY(!ward.session().serverWatch().isReachable());
    QVERIFY(f.isLoaded());
    QCOMPARE(f.txtBriefHistory->toPlainText(), u"written while the server hung"_s);
    QCOMPARE(ward.storedHistory(), before);

    backend.resume();
    WindowCall::setShowWait({});
    components::SessionSettings::write(WindowCall::DeadlineKey, u"60"_s);
    ward.click(f.cmdOption[0]);

    QVERIFY2(!f.isLoaded(), qPrintable(ward.shownTexts()));
    QCOMPARE(ward.storedHistory(), u"written while the server hung"_s);
    QVERIFY(ward.session().serverWatch().isReachable());
}

// A server stopped (its port refuses) while the nurse writes: Save says plainly since when it
// cannot be reached and keeps her entries; once it is back, the same Save goes through, in the
// same program.
void TestDatabaseWaits::stoppedServerThenSaveAfterItsReturn()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    Ward ward(server.demoHospital(), server.profile());
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    QVERIFY(f.isLoaded());
    ward.enter(u"written while the server was stopped"_s);
    const int takingsBefore = ward.takings();

    server.halt();
    platform::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 42)));
    ward.click(f.cmdOption[0]);

    const QString shown = ward.shownTexts();
    QVERIFY2(shown.contains(u"The admission record was not saved."_s), qPrintable(shown));
    QVERIFY2(shown.contains(u"cannot be reached since 10:42"_s), qPrintable(shown));
    QVERIFY(f.isLoaded());
    QCOMPARE(f.txtBriefHistory->toPlainText(), u"written while the server was stopped"_s);
    QCOMPARE(ward.session().serverWatch().unreachableSince(), QDateTime(QDate(2026, 3, 2), QTime(10, 42)));

    server.restart();
    ward.click(f.cmdOption[0]);

    QVERIFY2(!f.isLoaded(), qPrintable(ward.shownTexts()));
    QCOMPARE(ward.storedHistory(), u"written while the server was stopped"_s);
    QCOMPARE(ward.takings(), takingsBefore + 1);
    QVERIFY(ward.session().serverWatch().isReachable());
    ward.lookUp(Admission);
    QCOMPARE(f.txtBriefHistory->toPlainText(), u"written while the server was stopped"_s);
}

void TestDatabaseWaits::commitTheStandbyDidNotConfirmIsSaved_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("save"); // which Save of the window
    for (const QString& save : {u"record"_s, u"history update"_s, u"diagram view"_s})
        QTest::addRow("%s postgres", qPrintable(save)) << db::Engine::PostgreSQL << save;
}

// The server keeps a save's COMMIT waiting for a synchronous standby that is not there: at the
// deadline the wait is cancelled, the main server has the save, and the nurse is told just that,
// by the record's Save, Update Patient History and the diagram's Save alike.
void TestDatabaseWaits::commitTheStandbyDidNotConfirmIsSaved()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, save);
    AR_REQUIRE_ENGINE(engine);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    Ward ward(server.demoHospital(), server.profile());
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    QVERIFY(f.isLoaded());
    ward.enter(u"saved without the word of the standby"_s);
    f.txtCourseNurse->setPlainText(u"course without the word of the standby"_s);
    const int takingsBefore = ward.takings();
    const auto standby = [&](const QString& names) {
        ward.reader->execute(u"ALTER SYSTEM SET synchronous_standby_names = '%1'"_s.arg(names));
        ward.reader->query(u"SELECT pg_reload_conf()"_s);
        return QTest::qWaitFor([&] {
            return ward.reader->query(u"SHOW synchronous_standby_names"_s)
                       .text(0, u"synchronous_standby_names") == names;
        });
    };
    QVERIFY(standby(u"absent_standby"_s));
    const auto noStandby = qScopeGuard([&] { standby({}); }); // nothing of the end of the test waits for it
    // The COMMIT waits for ever: a deadline that a loaded machine cannot reach before it.
    components::SessionSettings::write(WindowCall::DeadlineKey, u"3"_s);

    if (save == u"record") {
        ward.click(f.cmdOption[0]);
    } else if (save == u"history update") {
        MsgBox::queueAnswer(platform::Answer::Yes); // "History data will be overwritten"
        ward.click(f.cmdUpdatePatientHistory);
    } else {
        QTimer::singleShot(0, [] { drawAndSaveTheDiagram(); });
        ward.click(f.cmdAnatomicalDiagram);
    }

    QList<platform::ShownMessage> shown = MsgBox::takeShown();
    if (save == u"history update")
        shown.removeFirst(); // the overwrite question
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Saved on the main server; the standby has not confirmed it."_s);
    if (save == u"record") {
        QVERIFY(!f.isLoaded()); // saved: the window is empty for the next patient
        QVERIFY(!f.lblSaved->text().isEmpty());
        QCOMPARE(ward.storedHistory(), u"saved without the word of the standby"_s);
        QCOMPARE(ward.takings(), takingsBefore + 1);
    } else if (save == u"history update") {
        QCOMPARE(ward.reader
                     ->query(u"SELECT CourseWard FROM Patient_Data..tbPatientHistory WHERE IDNum = ?"_s,
                             {Admission})
                     .text(0, u"CourseWard"),
                 u"course without the word of the standby"_s);
    } else {
        QCOMPARE(ward.reader
                     ->query(u"SELECT COUNT(*) AS n FROM Patient_Data..tbpatientimage WHERE IDNum = ? AND "
                             u"FileName = ?"_s,
                             {Admission, u"ER_frontback"_s})
                     .value(0, u"n")
                     .toInt(),
                 1);
    }
}

// The server stops answering while a report reads its rows: the wait window shows, and the
// deadline ends the read with a plain message instead of a window that never comes back.
void TestDatabaseWaits::hangingServerWhileAReportIsRead()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine);
    reports::PrepareReport(reports::programFolder() + u"/NewClaimForm3_Front.rpt"_s, {Admission});
    const auto noReport = qScopeGuard([] { reports::objReport.reset(); });
    const int pid = ward.shared().query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toInt();
    // The report reads on the logged-in nurse's connection: the one stopped below.
    QVERIFY(components::objCurrentUser);
    QCOMPARE(&components::objCurrentUser->sqlconnection(), &ward.shared());
    components::SessionSettings::write(WindowCall::DeadlineKey, u"1"_s);
    QCOMPARE(WindowCall::deadline(), std::chrono::milliseconds(1000));
    bool waitWindowSeen = false;
    driveWaits([&](platform::DatabaseWait& wait, int) { waitWindowSeen = wait.window() != nullptr; });
    testsupport::StoppedBackend backend(pid);
    QVERIFY(backend.stopped());
    // A read that held the window's thread would never end: the process goes on after a while,
    // so that this test fails instead of hanging.
    std::atomic_bool ended = false;
    std::thread lastResort([&ended, pid] {
        for (int i = 0; i < 300 && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ended)
            ::kill(pid, SIGCONT);
    });

    QString failure;
    QElapsedTimer reading;
    reading.start();
    try {
        reports::objReport->html();
    } catch (const platform::AppError& error) {
        failure = error.description();
    }
    const qint64 readMs = reading.elapsed();

    ended = true;
    lastResort.join();
    QVERIFY(waitWindowSeen);
    QVERIFY2(failure.contains(u"did not answer within 1 seconds"_s),
             qPrintable(u"%1 (the read took %2 ms)"_s.arg(failure).arg(readMs)));
    QVERIFY(!ward.session().serverWatch().isReachable());
}

QTEST_MAIN(TestDatabaseWaits)
#include "tst_databasewaits.moc"
