// Saves kept on the workstation while the server cannot be reached, and sent once when it is back:
// through the admission window, on SQLite and on a PostgreSQL server that really goes away.

#include "admission/KeptSaves.h"
#include "admission/OutboxLink.h"
#include "admission/frmAdmissionRecord.h"
#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "db/RecordSet.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "history/RecordFields.h"
#include "history/RecordHistory.h"
#include "history/Revisions.h"
#include "history/widgets/frmRecordHistory.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/HangingServer.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Taking.h"
#include "workstation/DraftKeyring.h"
#include "workstation/Outbox.h"
#include "workstation/OutboxSender.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using platform::Answer;
using platform::MsgBox;

namespace {

const QString Admission = u"2612005"_s;
const QString KeepQuestion = u"The server cannot be reached. Keep this save on this workstation and send it "
                             u"when the server is back?"_s;
struct Login
{
    QString code;
    QString name;
    QString password;
};
const Login Maria{u"N1001"_s, u"Maria Reyes, RN"_s, u"ward-demo-1"_s};
const Login Jose{u"N1002"_s, u"Jose Cruz, RN"_s, u"ward-demo-2"_s};

// A failure as the connection reports a server it cannot reach.
platform::AppError serverGone()
{
    return platform::AppError(platform::AppError::Kind::ServerLost, u"Could not reach the database server."_s,
                              u"connection refused"_s, 0, {});
}

int keepQuestionsShown();

class Ward final : public testsupport::AdmissionWard
{
public:
    Ward(db::Engine engine, const QString& state) : AdmissionWard(engine), m_state(state) { logIn(Maria); }
    Ward(std::unique_ptr<db::Connection> connection, const db::Profile& profile, const QString& state)
        : AdmissionWard(std::move(connection), profile), m_state(state)
    {
        logIn(Maria);
    }
    ~Ward() override
    {
        form.reset();
        workstation::DraftKeyring::forget();
    }
    Ward(const Ward&) = delete;
    Ward& operator=(const Ward&) = delete;

    void logIn(const Login& nurse)
    {
        form.reset();
        NurseSession::logIn({nurse.code, nurse.name});
        workstation::DraftKeyring::unlock(nurse.code, nurse.password, m_state);
        open();
        form->chkWithPrint->setChecked(false);
        QCoreApplication::processEvents(); // the drafts and the kept saves are offered once it is up
    }

    workstation::OutboxSender& sender() { return form->outbox()->sender(); }

    // Save pressed while every statement fails as a server that does not answer, the keep
    // question answered `answer`; returns how often it was asked.
    int saveWhileAway(Answer answer)
    {
        shared().setStatementHook([](const QString&) { throw serverGone(); });
        MsgBox::queueAnswer(answer);
        click(form->cmdOption[0]);
        shared().setStatementHook({});
        return keepQuestionsShown();
    }

    // The record loaded, with what a Save needs and a pulse of its own.
    void fillRecord(const QString& pulse)
    {
        lookUp(Admission);
        form->txtADMDiagnosis->setPlainText(u"Community-acquired pneumonia"_s);
        form->txtChiefComplaints->setPlainText(u"Cough and fever"_s);
        form->txtPulserate->setText(pulse);
    }
    // Save, or Update Patient History (its overwrite question answered Yes), with the keep
    // question answered Yes should it come.
    void saveOrUpdateHistory(bool courseUpdate)
    {
        MsgBox::queueAnswer(Answer::Yes);
        if (courseUpdate) {
            MsgBox::queueAnswer(Answer::Yes); // the overwrite question first
            click(form->cmdUpdatePatientHistory);
        } else {
            click(form->cmdOption[0]);
        }
    }
    // Saved as the nurse saves it.
    void saveRecord(const QString& pulse)
    {
        fillRecord(pulse);
        click(form->cmdOption[0]);
    }
    int takings(const QString& pulse)
    {
        return count(
            u"SELECT COUNT(*) AS n FROM Station..tbNurseVitalSigns WHERE IDNum = ? AND PulseRate = ?"_s,
            {Admission, pulse});
    }
    QString course()
    {
        return reader
            ->query(u"SELECT CourseWard FROM Patient_Data..tbPatientHistory WHERE IDNum = ?"_s, {Admission})
            .text(0, u"CourseWard");
    }
    // Kept saves applied, each with its "sent" event (a Save's own claim of its id is no such save).
    int applied()
    {
        return count(u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE Event = 'sent'"_s, {});
    }
    int events(const QString& event)
    {
        return count(u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE Event = ? AND IDNum = ?"_s,
                     {event, Admission});
    }
    int count(const QString& sql, const QVariantList& values)
    {
        return reader->query(sql, values).text(0, u"n").toInt();
    }

private:
    QString m_state;
};

// The messages shown since the last call that are this question.
int keepQuestionsShown()
{
    int asked = 0;
    for (const platform::ShownMessage& shown : MsgBox::takeShown())
        asked += shown.text == KeepQuestion;
    return asked;
}

} // namespace

class TestOutboxSend final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keptWhileUnreachableThenSentOnce_data();
    void keptWhileUnreachableThenSentOnce();
    void refusalByTheServerIsNotKept_data();
    void refusalByTheServerIsNotKept();
    void noLeavesTheEntriesOnScreen();
    void realServerStoppedThenBack_data();
    void realServerStoppedThenBack();
    void answerLostAfterTheCommit_data();
    void answerLostAfterTheCommit();
    void conflictMetWhileSending_data();
    void conflictMetWhileSending();
    void anotherNurseNeitherSendsNorSees_data();
    void anotherNurseNeitherSendsNorSees();
    void keptFilesHoldNoPatientText();
    void lockedWorkstationSendsNothing();
    void keptViewIsStoredOnce_data();
    void keptViewIsStoredOnce();
    void diagramSaveWhileAwayIsKept();
    void hangingServerHoldsNoWindow_data();
    void hangingServerHoldsNoWindow();
    void secondKeptSaveGoesOnFromTheFirst_data();
    void secondKeptSaveGoesOnFromTheFirst();
    void keptSavesOutlastAPasswordChange_data();
    void keptSavesOutlastAPasswordChange();

private:
    QString state() const { return m_state->path(); }
    std::unique_ptr<QTemporaryDir> m_state;
};

void TestOutboxSend::initTestCase()
{
    MsgBox::setScripted(true);
}

void TestOutboxSend::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    QVERIFY(m_state->isValid());
    MsgBox::reset();
}

void TestOutboxSend::cleanup()
{
    MsgBox::reset();
    platform::Clock::setFixed({});
    components::WindowCall::setShowWait({});
    components::SessionSettings::write(components::WindowCall::DeadlineKey, {});
}

void TestOutboxSend::keptWhileUnreachableThenSentOnce_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("courseUpdate");
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("record %s", name) << engine << false;
        QTest::addRow("history update %s", name) << engine << true;
    }
}

void TestOutboxSend::keptWhileUnreachableThenSentOnce()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, courseUpdate);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    frmAdmissionRecord& f = *ward.form;
    const QString course = u"Kept while the server was away"_s;
    ward.fillRecord(u"97"_s);
    QVERIFY(f.isLoaded());
    f.txtCourseNurse->setPlainText(course);
    // From here every statement fails as a server that does not answer.
    ward.shared().setStatementHook([](const QString&) { throw serverGone(); });
    const QDateTime takenAt = QDateTime::currentDateTime().addSecs(-3 * 3600).addMSecs(-125);
    platform::Clock::setFixed(takenAt);
    ward.saveOrUpdateHistory(courseUpdate);
    platform::Clock::setFixed({});
    QCOMPARE(keepQuestionsShown(), 1);
    // Kept: a record's window empties as after a save; a history update leaves the record open.
    QCOMPARE(f.isLoaded(), courseUpdate);
    QVERIFY(f.lblSaved->text().startsWith(u"Kept on this workstation"_s));
    QVERIFY(f.lblOutbox->isVisible());
    QVERIFY2(f.lblOutbox->text().startsWith(u"Server unreachable since "_s) &&
                 f.lblOutbox->text().endsWith(u" · 1 save waiting"_s),
             qPrintable(f.lblOutbox->text()));
    QCOMPARE(ward.sender().waiting().size(), 1);

    // Still away: the sender tries, keeps it, and says nothing.
    QCOMPARE(ward.sender().sendNow(), 0);
    QCOMPARE(ward.sender().waiting().size(), 1);
    QCOMPARE(MsgBox::takeShown().size(), 0);

    ward.shared().setStatementHook({});
    QCOMPARE(ward.sender().sendNow(), 1);
    QCOMPARE(ward.sender().sendNow(), 0); // sent once
    QVERIFY(ward.sender().waiting().isEmpty());
    QVERIFY2(f.lblOutbox->text().startsWith(u"All kept saves sent "_s), qPrintable(f.lblOutbox->text()));
    if (courseUpdate)
        QCOMPARE(ward.course(), course);
    else
        QCOMPARE(ward.takings(u"97"_s), 1);
    QCOMPARE(ward.applied(), 1);
    // The taking keeps the station's time of the save, not the server's time of its arrival.
    const vitals::Taking latest = vitals::loadTakings(*ward.reader, Admission).constFirst();
    QCOMPARE(latest.keptOnStation, !courseUpdate);
    if (!courseUpdate)
        QCOMPARE(latest.time, takenAt);
    // So does its revision, and the record's history says so.
    QCOMPARE(history::Revisions::all(*ward.reader, Admission).constLast().keptSince, takenAt);
    history::frmRecordHistory window(ward.shared(), Admission, ward.form->patientName());
    const QTableWidget* list = window.lstRevisions;
    QVERIFY2(list->item(list->rowCount() - 1, 4)->text().contains(u"kept on the workstation since "_s),
             qPrintable(list->item(list->rowCount() - 1, 4)->text()));
    QCOMPARE(ward.events(u"kept on workstation"_s), 1);
    QCOMPARE(ward.events(u"sent"_s), 1);
}

void TestOutboxSend::refusalByTheServerIsNotKept_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

// A server that answered and refused is not away: the save fails as it always did.
void TestOutboxSend::refusalByTheServerIsNotKept()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    ward.lookUp(Admission);
    ward.shared().setStatementHook([](const QString& sql) {
        if (sql.contains(u"UpdateVitalSigns"_s) || sql.contains(u"tbNurseVitalSigns"_s))
            throw platform::AppError(platform::AppError::Kind::Database,
                                     u"The database could not carry out "
                                     u"the request."_s,
                                     u"permission denied"_s, {}, 42501, u"42501"_s);
    });
    ward.form->txtPulserate->setText(u"96"_s);
    ward.click(ward.form->cmdOption[0]);
    ward.shared().setStatementHook({});
    QCOMPARE(keepQuestionsShown(), 0);
    QVERIFY(ward.form->isLoaded());
    QCOMPARE(ward.form->txtPulserate->text(), u"96"_s);
    QVERIFY(ward.sender().waiting().isEmpty());
    QVERIFY(ward.form->lblOutbox->isHidden());
}

void TestOutboxSend::noLeavesTheEntriesOnScreen()
{
    Ward ward(db::Engine::SQLite, state());
    ward.lookUp(Admission);
    ward.form->txtPulserate->setText(u"95"_s);
    ward.shared().setStatementHook([](const QString&) { throw serverGone(); });
    MsgBox::queueAnswer(Answer::No);
    ward.click(ward.form->cmdOption[0]);
    ward.shared().setStatementHook({});
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, KeepQuestion);
    QVERIFY2(shown[1].text.contains(u"not saved"_s), qPrintable(shown[1].text));
    QVERIFY(ward.form->isLoaded());
    QCOMPARE(ward.form->txtPulserate->text(), u"95"_s);
    QVERIFY(ward.sender().waiting().isEmpty());
}

void TestOutboxSend::realServerStoppedThenBack_data()
{
    testsupport::addPostgresRow();
}

void TestOutboxSend::realServerStoppedThenBack()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    testsupport::PrivateServer server;
    QVERIFY(server.isRunning());
    Ward ward(server.demoHospital(), server.profile(), state());
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    QVERIFY(f.isLoaded());
    f.txtPulserate->setText(u"93"_s);

    server.halt();
    MsgBox::queueAnswer(Answer::Yes);
    ward.click(f.cmdOption[0]);
    QCOMPARE(keepQuestionsShown(), 1);
    QVERIFY(!f.isLoaded());
    QCOMPARE(ward.sender().sendNow(), 0); // refused: still away
    QCOMPARE(ward.sender().waiting().size(), 1);

    server.restart();
    QCOMPARE(ward.sender().sendNow(), 1);
    QCOMPARE(ward.sender().sendNow(), 0);
    QCOMPARE(ward.takings(u"93"_s), 1);
    QCOMPARE(ward.applied(), 1);
    QVERIFY2(f.lblOutbox->text().startsWith(u"All kept saves sent "_s), qPrintable(f.lblOutbox->text()));
}

void TestOutboxSend::answerLostAfterTheCommit_data()
{
    keptWhileUnreachableThenSentOnce_data();
}

// The COMMIT went through, its answer did not come back (the server hung, the line dropped): the
// nurse keeps the save, and the sender finds it applied under the id her Save wrote.
void TestOutboxSend::answerLostAfterTheCommit()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, courseUpdate);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    frmAdmissionRecord& f = *ward.form;
    const QString course = u"Committed, the answer lost"_s;
    ward.fillRecord(u"96"_s);
    f.txtCourseNurse->setPlainText(course);
    ward.shared().setCommittedHook([] { throw serverGone(); });
    ward.saveOrUpdateHistory(courseUpdate);
    ward.shared().setCommittedHook({});
    QCOMPARE(keepQuestionsShown(), 1);
    QCOMPARE(ward.sender().waiting().size(), 1);
    const int revisions = history::Revisions::all(*ward.reader, Admission).size();

    QCOMPARE(ward.sender().sendNow(), 1); // found applied, removed
    QVERIFY(ward.sender().waiting().isEmpty());
    if (courseUpdate)
        QCOMPARE(ward.course(), course);
    else
        QCOMPARE(ward.takings(u"96"_s), 1);
    QCOMPARE(history::Revisions::all(*ward.reader, Admission).size(), revisions);
    QCOMPARE(ward.applied(), 0);
}

void TestOutboxSend::conflictMetWhileSending_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<int>("firstChoice"); // to the question at the first send: 1 Save Mine, 2 Cancel
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("save mine %s", name) << engine << 1;
        QTest::addRow("put off, then save mine %s", name) << engine << 2;
    }
}

// Another station saved the record while hers waited: she is asked, as at a Save.
void TestOutboxSend::conflictMetWhileSending()
{
    QFETCH(db::Engine, engine);
    QFETCH(int, firstChoice);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    f.txtPulserate->setText(u"91"_s);
    QCOMPARE(ward.saveWhileAway(Answer::Yes), 1);

    // Meanwhile, another station's save (through this one's window: a revision after hers).
    ward.saveRecord(u"88"_s);
    QCOMPARE(ward.takings(u"88"_s), 1);
    MsgBox::takeShown();

    MsgBox::queueChoice(firstChoice);
    const int sentFirst = ward.sender().sendNow();
    auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, u"Record saved elsewhere"_s);
    if (firstChoice == 2) {
        QCOMPARE(sentFirst, 0);
        QCOMPARE(ward.takings(u"91"_s), 0);
        QCOMPARE(ward.sender().waiting().size(), 1);
        QCOMPARE(ward.sender().sendNow(), 0); // put off until her next log-in: not asked again now
        QCOMPARE(MsgBox::takeShown().size(), 0);
        MsgBox::queueAnswer(Answer::Yes); // "Send them now?"
        MsgBox::queueChoice(1);
        ward.logIn(Maria);
        shown = MsgBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.contains(u"Send them now?"_s), qPrintable(shown[0].text));
        QCOMPARE(shown[1].title, u"Record saved elsewhere"_s);
    } else {
        QCOMPARE(sentFirst, 1);
    }
    QCOMPARE(ward.takings(u"91"_s), 1);
    QVERIFY(ward.sender().waiting().isEmpty());
    QCOMPARE(ward.applied(), 1);
}

void TestOutboxSend::anotherNurseNeitherSendsNorSees_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

void TestOutboxSend::anotherNurseNeitherSendsNorSees()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    ward.lookUp(Admission);
    ward.form->txtPulserate->setText(u"89"_s);
    QCOMPARE(ward.saveWhileAway(Answer::Yes), 1);

    ward.logIn(Jose);
    QCOMPARE(MsgBox::takeShown().size(), 0); // nothing offered to him
    QVERIFY(ward.sender().waiting().isEmpty());
    QCOMPARE(ward.sender().sendNow(), 0);
    QCOMPARE(ward.takings(u"89"_s), 0);
    QVERIFY(ward.form->lblOutbox->isHidden());

    // Hers wait for her next log-in here, which offers them.
    MsgBox::queueAnswer(Answer::Yes);
    ward.logIn(Maria);
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.contains(u"2612005"_s) && shown.first().text.contains(u"Send them now?"_s),
             qPrintable(shown.first().text));
    QCOMPARE(ward.takings(u"89"_s), 1);
    QVERIFY(ward.sender().waiting().isEmpty());
}

void TestOutboxSend::keptFilesHoldNoPatientText()
{
    Ward ward(db::Engine::SQLite, state());
    ward.lookUp(Admission);
    const QString patient = ward.form->patientName();
    QVERIFY(patient.size() > 3);
    ward.form->txtADMDiagnosis->setPlainText(u"Distinctive diagnosis Xylophonitis"_s);
    QCOMPARE(ward.saveWhileAway(Answer::Yes), 1);
    QCOMPARE(ward.sender().waiting().size(), 1);

    QByteArray everything;
    for (QDirIterator it(state(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        everything += it.filePath().toUtf8() + file.readAll();
    }
    for (const QString& text : {u"Xylophonitis"_s, Admission, patient.section(u',', 0, 0), Maria.code})
        QVERIFY2(!everything.contains(text.toUtf8()), qPrintable(text));
}

// While the idle lock holds the workstation her key is wiped: nothing is opened or sent until
// her password unlocks it.
void TestOutboxSend::lockedWorkstationSendsNothing()
{
    Ward ward(db::Engine::SQLite, state());
    ward.lookUp(Admission);
    ward.form->txtPulserate->setText(u"87"_s);
    QCOMPARE(ward.saveWhileAway(Answer::Yes), 1);
    workstation::DraftKeyring::lock();
    QCOMPARE(ward.sender().sendNow(), 0);
    QCOMPARE(ward.takings(u"87"_s), 0);
    workstation::DraftKeyring::resume(Maria.password);
    QCOMPARE(ward.sender().sendNow(), 1);
    QCOMPARE(ward.takings(u"87"_s), 1);
}

void TestOutboxSend::keptViewIsStoredOnce_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<int>("choice"); // -1: nobody stored the view meanwhile; else 0 Save Mine, 1 Cancel
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("alone %s", name) << engine << -1;
        QTest::addRow("stored elsewhere, save mine %s", name) << engine << 0;
        QTest::addRow("stored elsewhere, put off %s", name) << engine << 1;
    }
}

// A diagram view kept over the version the window loaded (none stored then) is stored once, and
// asked about when another station stored the view meanwhile.
void TestOutboxSend::keptViewIsStoredOnce()
{
    QFETCH(db::Engine, engine);
    QFETCH(int, choice);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    const QString fileName = u"ER_side"_s;
    const DiagramStore::ImageKey mine{u"H-1"_s, Admission, Maria.code, fileName};
    QImage drawing(40, 30, QImage::Format_RGB32);
    drawing.fill(Qt::red);
    const QByteArray bmp = DiagramStore::encodeBmp(drawing).value();
    ward.sender().keep(admission::saves::keptView(mine, bmp, history::ViewGuard::Stamp{},
                                                  {Maria.code, u"Santos, Ana"_s, -1}));
    if (choice >= 0) {
        drawing.fill(Qt::blue);
        DiagramStore::storeBytes(*ward.reader, {u"H-1"_s, Admission, Jose.code, fileName},
                                 DiagramStore::encodeBmp(drawing).value());
        MsgBox::queueChoice(choice);
    }
    const auto storedBy = [&] {
        return ward.reader
            ->query(u"SELECT DoctorID FROM Patient_Data..tbpatientimage WHERE IDNum = ? AND FileName = ?"_s,
                    {Admission, fileName})
            .text(0, u"DoctorID")
            .trimmed();
    };
    const bool stores = choice != 1;
    QCOMPARE(ward.sender().sendNow(), stores ? 1 : 0);
    QCOMPARE(ward.sender().sendNow(), 0);
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), choice >= 0 ? 1 : 0);
    if (choice >= 0)
        QCOMPARE(shown.first().title, u"View stored elsewhere"_s);
    QCOMPARE(ward.count(
                 u"SELECT COUNT(*) AS n FROM Patient_Data..tbpatientimage WHERE IDNum = ? AND FileName = ?"_s,
                 {Admission, fileName}),
             1);
    QCOMPARE(storedBy(), stores ? Maria.code : Jose.code);
    QCOMPARE(ward.applied(), stores ? 1 : 0);
    QCOMPARE(ward.sender().waiting().size(), stores ? 0 : 1);
}

// The diagram opened from the window: its Save while the server is away is offered to be kept.
void TestOutboxSend::diagramSaveWhileAwayIsKept()
{
    Ward ward(db::Engine::SQLite, state());
    ward.lookUp(Admission);
    bool saved = false;
    QList<workstation::KeptSave> waiting; // as kept, before the server's next answer sends it
    QTimer::singleShot(0, [&] {
        frmAnatomicalDiagram* diagram = testsupport::AdmissionWard::drawOnOpenDiagram();
        if (!diagram)
            return;
        ward.shared().setStatementHook([](const QString&) { throw serverGone(); });
        MsgBox::queueAnswer(Answer::Yes);
        diagram->findChild<QPushButton*>(u"cmdSave"_s)->click();
        ward.shared().setStatementHook({});
        saved = true;
        waiting = ward.sender().waiting();
        diagram->findChild<QPushButton*>(u"cmdExit"_s)->click();
    });
    ward.click(ward.form->cmdAnatomicalDiagram);
    QVERIFY(saved);
    QCOMPARE(keepQuestionsShown(), 1);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().kind, workstation::KeptSave::Kind::DiagramView);
    // The window's calls after it reached the server: it went then, or goes now.
    ward.sender().sendNow();
    QVERIFY(ward.sender().waiting().isEmpty());
    QCOMPARE(ward.applied(), 1);
    QCOMPARE(ward.count(
                 u"SELECT COUNT(*) AS n FROM Patient_Data..tbpatientimage WHERE IDNum = ? AND FileName = ?"_s,
                 {Admission, u"ER_frontback"_s}),
             1);
}

void TestOutboxSend::hangingServerHoldsNoWindow_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("nurseLooksUp"); // meanwhile, at the window
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("left alone %s", name) << engine << false;
        QTest::addRow("nurse looks up %s", name) << engine << true;
    }
}

// The server stops answering while a kept save is sent (PostgreSQL: its process stopped; SQLite:
// another connection holds the write lock). The window goes on meanwhile: its timers fire, no
// wait window stands in the nurse's way, and a lookup of hers goes through. The send ends by
// the deadline, not sent; the save stays kept and is sent once when the server answers again.
void TestOutboxSend::hangingServerHoldsNoWindow()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, nurseLooksUp);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    frmAdmissionRecord& f = *ward.form;
    ward.lookUp(Admission);
    f.txtPulserate->setText(u"86"_s);
    QCOMPARE(ward.saveWhileAway(Answer::Yes), 1);
    QVERIFY(!f.isLoaded());

    components::SessionSettings::write(components::WindowCall::DeadlineKey, u"1"_s);
    int waitsShown = 0;
    components::WindowCall::setShowWait([&waitsShown](const QString&, std::function<void()>) {
        ++waitsShown;
        return std::unique_ptr<components::WindowCall::Wait>();
    });
    std::optional<testsupport::StoppedBackend> stopped;
    int pid = 0;
    if (engine == db::Engine::PostgreSQL) {
        pid = ward.shared().query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toInt();
        stopped.emplace(pid);
        QVERIFY(stopped->stopped());
    } else {
        ward.reader->beginTrans();
        ward.reader->execute(
            u"UPDATE Station..tbNurseProfile SET BriefHistory = BriefHistory WHERE IDNum = ?"_s, {u"none"_s});
    }
    // A send that held the window's thread would never see its deadline: the stopped process
    // goes on after a while, so that such a send ends, and this test fails instead of hanging.
    std::atomic_bool ended = false;
    std::thread lastResort([&ended, pid] {
        for (int i = 0; i < 300 && !ended; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (pid != 0 && !ended)
            ::kill(pid, SIGCONT);
    });
    int ticks = 0;
    bool lookedUp = false;
    QTimer ticking;
    ticking.setInterval(50);
    connect(&ticking, &QTimer::timeout, this, [&] {
        ++ticks;
        if (nurseLooksUp && !lookedUp) {
            lookedUp = true;
            ward.lookUp(Admission);
        }
    });
    ticking.start();

    const int sent = ward.sender().sendNow();

    ticking.stop();
    ended = true;
    lastResort.join();
    QCOMPARE(sent, 0);
    QVERIFY2(ticks > 0, "the window's timers waited for the send");
    QCOMPARE(f.isLoaded(), nurseLooksUp);
    if (!nurseLooksUp)
        QCOMPARE(waitsShown, 0); // nobody waited for it: nothing shown
    QCOMPARE(MsgBox::takeShown().size(), 0);
    QCOMPARE(ward.sender().waiting().size(), 1);
    QCOMPARE(ward.takings(u"86"_s), 0);

    if (stopped)
        stopped->resume();
    else
        ward.reader->rollbackTrans();
    QCOMPARE(ward.sender().sendNow(), 1);
    QCOMPARE(ward.sender().sendNow(), 0);
    QVERIFY(ward.sender().waiting().isEmpty());
    QCOMPARE(ward.takings(u"86"_s), 1);
    QCOMPARE(ward.applied(), 1);
}

void TestOutboxSend::secondKeptSaveGoesOnFromTheFirst_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("colleagueBetween"); // another nurse saves between the two being applied
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("alone %s", name) << engine << false;
        QTest::addRow("colleague between %s", name) << engine << true;
    }
}

// Two saves of one admission kept during one outage, both over the revision the window loaded:
// the history update (the record stays open), then the record. The second goes on from the
// first: no question about her own save; a colleague's save between them is still asked about.
void TestOutboxSend::secondKeptSaveGoesOnFromTheFirst()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, colleagueBetween);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    frmAdmissionRecord& f = *ward.form;
    const QString course = u"Course kept first"_s;
    ward.fillRecord(u"85"_s);
    QVERIFY(f.isLoaded());
    f.txtCourseNurse->setPlainText(course);
    const auto away = [&ward](bool isAway) {
        ward.shared().setStatementHook(
            isAway ? db::Connection::StatementHook([](const QString&) { throw serverGone(); })
                   : db::Connection::StatementHook());
    };
    away(true);
    MsgBox::queueAnswer(Answer::Yes); // overwrite the history
    MsgBox::queueAnswer(Answer::Yes); // keep it
    ward.click(f.cmdUpdatePatientHistory);
    QVERIFY(f.isLoaded());
    if (colleagueBetween) {
        away(false);
        QCOMPARE(ward.sender().sendNow(), 1);
        history::RecordHistory theirs({});
        const QString colleagues = u"The colleague's course"_s;
        QVERIFY(theirs.saveIfChanged(
            *ward.reader,
            {Jose.code, Admission, history::Revisions::HistoryKind,
             history::RecordFields::fromHistoryUpdate(colleagues)},
            [&] { return admission::saves::writeHistoryUpdate(*ward.reader, Admission, colleagues); }));
        away(true);
    }
    MsgBox::queueAnswer(Answer::Yes); // keep the record's save
    ward.click(f.cmdOption[0]);
    away(false);
    QCOMPARE(keepQuestionsShown(), 2);
    QVERIFY(!f.isLoaded());

    MsgBox::queueChoice(1); // Save Mine, should she be asked
    ward.sender().sendNow();
    int asked = 0;
    for (const platform::ShownMessage& shown : MsgBox::takeShown())
        asked += shown.title == u"Record saved elsewhere"_s;
    QCOMPARE(asked, colleagueBetween ? 1 : 0);
    QVERIFY(ward.sender().waiting().isEmpty());
    QCOMPARE(ward.takings(u"85"_s), 1);
    QCOMPARE(ward.applied(), 2);
    if (!colleagueBetween)
        QCOMPARE(ward.course(), course);
}

void TestOutboxSend::keptSavesOutlastAPasswordChange_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("typed"); // for her earlier password; empty: she cancels
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("earlier password %s", name) << engine << Maria.password;
        QTest::addRow("wrong password %s", name) << engine << u"not-her-password"_s;
        QTest::addRow("cancelled %s", name) << engine << QString();
    }
}

// Her password changed after she kept a save: at her next log-in she is asked for the earlier one,
// which opens it; it is sealed again under her new key and sent once. Without it, it stays kept
// on the workstation and counted on the status line.
void TestOutboxSend::keptSavesOutlastAPasswordChange()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, typed);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, state());
    ward.lookUp(Admission);
    const int takingsBefore = ward.takings(u"84"_s); // the demo's own
    ward.form->txtPulserate->setText(u"84"_s);
    QCOMPARE(ward.saveWhileAway(Answer::Yes), 1);

    bool asked = false;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        asked = dialog->textEchoMode() == QLineEdit::Password &&
                dialog->labelText().contains(
                    u"You kept 1 save on this workstation before your password changed"_s);
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(typed);
        dialog->accept();
    });
    answer.start();
    const bool opens = typed == Maria.password;
    if (opens)
        MsgBox::queueAnswer(Answer::Yes); // "Send them now?"
    ward.logIn({Maria.code, Maria.name, u"ward-demo-1 changed"_s});
    answer.stop();

    QVERIFY(asked);
    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(ward.takings(u"84"_s), takingsBefore + (opens ? 1 : 0));
    QCOMPARE(ward.applied(), opens ? 1 : 0);
    QCOMPARE(ward.sender().sealedEarlier(), opens ? 0 : 1);
    QVERIFY(ward.sender().waiting().isEmpty()); // sent, or not opened
    if (opens) {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(u"Send them now?"_s), qPrintable(shown.first().text));
        return;
    }
    QCOMPARE(shown.size(), typed.isEmpty() ? 0 : 1);
    if (!typed.isEmpty())
        QVERIFY2(shown.first().text.contains(u"does not open"_s), qPrintable(shown.first().text));
    QVERIFY2(ward.form->lblOutbox->isVisible() && ward.form->lblOutbox->text().endsWith(u"1 save waiting"_s),
             qPrintable(ward.form->lblOutbox->text()));
}

QTEST_MAIN(TestOutboxSend)
#include "tst_outboxsend.moc"
