// The record's history between stations: two connections to one database, each a
// station with its own nurse, saving the same admission; on each engine.

#include "components/Audit.h"
#include "components/CurrentUser.h"
#include "components/WindowCall.h"
#include "components/widgets/ComponentDialogs.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "history/EditConflict.h"
#include "history/RecordHistory.h"
#include "history/widgets/ChangesDialog.h"
#include "history/widgets/ConflictQuestions.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
#include "platform/widgets/MsgBox.h"
#include "tests/support/NurseSession.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using history::EditConflict;
using history::Fields;
using history::RecordHistory;
using history::Revisions;

namespace {

// Every Station loads and saves this IDNum, and each query below filters on it, so two stations
// always contend for one record.
const QString Admission = u"2612002"_s; // a demo admission without a nurse profile

// One workstation: its own connection and nurse, and the history of its open window.
struct Station
{
    // Opens its connection and installs the conflict question. Every member is initialized before
    // the body runs, so the lambda may read windowsThread and the lists through `this`.
    Station(const db::Profile& profile, QString code, QString name)
        : connection(profile), employeeCode(std::move(code)), workstation(std::move(name)), history(nullptr)
    {
        // Opened here, so load() and save() need no setup of their own.
        connection.open();
        // Stands in for the conflict question. It keeps every revision it was asked about and
        // answers from `answers` in order, so a test queues its answers before the save that
        // should be asked.
        history.setAsk([this](const history::Revision& theirs, const Fields& mine) {
            // Between two calls, on the window's thread: nothing waits for the database meanwhile.
            askedDuringACall = askedDuringACall || components::WindowCall::busy() ||
                               std::this_thread::get_id() != windowsThread;
            asked.append(theirs);
            askedMine = mine;
            // An empty queue answers Cancel. That is why A's first conflicting save in
            // secondSaveIsAsked returns false with no answers set.
            return answers.isEmpty() ? EditConflict::Answer::Cancel : answers.takeFirst();
        });
    }

    // Makes the history remember which revision this station opened, and later saves are compared
    // against it. With the audit table present, each call also adds a 'record opened' event:
    // eventAloneLeavesSavesDurable counts two after a second load.
    void load() { history.loaded(connection, employeeCode, Admission); }

    // Saves the record with every text box holding `text`.
    bool save(const QString& text)
    {
        // Set before the save so its revision and audit rows carry this station's name. cleanup()
        // clears it again.
        components::audit::setWorkstationName(workstation);
        // The 14 text boxes follow these two values, each "text (i)". For example, save("kept")
        // writes "kept (0)" … "kept (13)", and the first of them is what savedBriefHistory reads
        // back.
        QVariantList record{u"H0002"_s, Admission};
        for (int i = 0; i < 14; ++i)
            record << u"%1 (%2)"_s.arg(text).arg(i);
        record << employeeCode << text + u" remarks"_s << text + u" survey"_s;
        // The same vital signs on every save, which is why each revision's BP field is 120/80.
        const QVariantList vitals{Admission, u"120/80"_s, u"37"_s, u"80"_s, u"18"_s, employeeCode, u"98"_s};
        // Returns false when the question was answered Cancel. The lambda is the write itself, and
        // history.save decides when and on which thread it runs.
        return history.save(
            connection,
            {employeeCode, Admission, Revisions::RecordKind, history::RecordFields::fromSave(record, vitals)},
            [&] {
                // secondSaveIsAsked checks that this ran on a thread other than windowsThread.
                wroteOn = std::this_thread::get_id();
                // Vital signs go first: failedWriteLeavesNoHistory makes exactly this statement
                // fail, as the write's first.
                connection.executeNamed(u"UpdateVitalSigns", vitals);
                connection.executeNamed(u"SaveAdmissionRecord", record);
            });
    }

    db::Connection connection;
    QString employeeCode;
    QString workstation;
    // One history per station, like one per open window: it holds the revision this station
    // loaded.
    RecordHistory history;
    // Consumed front first, one answer per question.
    QList<EditConflict::Answer> answers;
    // Every revision the question named, in the order asked; it is never cleared.
    QList<history::Revision> asked;
    // This station's fields as passed to the most recent question.
    Fields askedMine;
    // The thread that built the Station, which is the test's own thread.
    const std::thread::id windowsThread = std::this_thread::get_id();
    // Sticky: once a question comes during a call or off the window's thread, it stays true.
    bool askedDuringACall = false;
    // Empty until a write lambda runs; afterwards it holds the thread of the latest one.
    std::optional<std::thread::id> wroteOn;
};

// A fresh database of `engine`, and one station that has opened the admission.
struct OneStation
{
    // `fresh` is declared before `a`, so the new database exists before the station connects
    // through lastProfile().
    explicit OneStation(db::Engine engine)
        : fresh(testsupport::freshForProgram(engine)),
          a(testsupport::lastProfile(), u"N1001"_s, u"WARD3-PC"_s)
    {
        // Loaded at once, so each test starts with the record opened and the audit's 'record
        // opened' row written when the table exists.
        a.load();
    }

    // A connection of its own, used to set up (DROP TABLE) and to read what the station wrote
    // without going through the station's connection.
    std::unique_ptr<db::Connection> fresh;
    Station a;
};

// Reads column "n" of the first row, so every query passed here must alias its count AS n.
int count(db::Connection& c, const QString& sql, const QVariantList& params = {})
{
    return c.query(sql, params).value(0, u"n").toInt();
}

// Reads through whatever connection is given; it is empty text while nothing has been saved, as
// failedWriteLeavesNoHistory checks.
QString savedBriefHistory(db::Connection& c)
{
    return c.query(u"SELECT briefhistory FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {Admission})
        .text(0, u"briefhistory");
}

} // namespace

class TestRecordHistory final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests.
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); // the failure log goes here
        testsupport::auditOn(m_session);
        // Scripted boxes take their answers from queueChoice instead of waiting for a click.
        platform::MsgBox::setScripted(true);
        // A fixed instant, so every SavedAt and the time in the conflict text are known in
        // advance.
        platform::Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(14, 2), Qt::UTC));
    }
    // Runs after each test function, so one test's queued choices and workstation name do not
    // reach the next.
    void cleanup()
    {
        platform::MsgBox::reset();
        components::audit::setWorkstationName({});
    }

    // The comma operator runs both helpers in order: the engine column, then one row per engine.
    void secondSaveIsAsked_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void secondSaveIsAsked();
    void showChangesListsTheDifferingFields();
    void revisionsAndAuditRefuseChanges_data();
    void revisionsAndAuditRefuseChanges();
    void saveGoesOnWithoutAuditTable_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void saveGoesOnWithoutAuditTable();
    void historyRidesOnTheWrite_data();
    void historyRidesOnTheWrite();
    void failedWriteLeavesNoHistory_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void failedWriteLeavesNoHistory();
    void withoutTablesSavesAsBefore_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void withoutTablesSavesAsBefore();
    void logInsAreAudited_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void logInsAreAudited();
    void eventAloneLeavesSavesDurable_data();
    void eventAloneLeavesSavesDurable();
    void ownerRoleKeepsInsertAndSelectOnly_data();
    void ownerRoleKeepsInsertAndSelectOnly();
    void fieldsSurviveTheirJson_data();
    void fieldsSurviveTheirJson();

private:
    QTemporaryDir m_state;
    components::Session m_session; // no one logged in; the audit trail on
};

// Trace: both stations open at no revision. B saves revision 1 unasked. A is asked and cancels, so
// nothing is written. B saves revision 2 unasked. A answers Save Mine and writes revision 3.
void TestRecordHistory::secondSaveIsAsked()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto fresh = testsupport::freshForProgram(engine);
    const db::Profile profile = testsupport::lastProfile();
    Station a(profile, u"N1001"_s, u"WARD3-PC"_s);
    // The same profile, so both stations are connections to one database.
    Station b(profile, u"N1002"_s, u"WARD4-PC"_s);

    a.load();
    b.load();
    QVERIFY(b.save(u"Bs first"_s)); // revision 1: nobody saved since either load
    QVERIFY(b.asked.isEmpty());

    QVERIFY(!a.save(u"As entry"_s)); // asked, answered Cancel
    QCOMPARE(a.asked.size(), 1);
    QCOMPARE(a.asked[0].number, 1);
    // The name and workstation come from B's revision, not from A's station.
    QCOMPARE(a.asked[0].employeeName, u"Jose Cruz"_s);
    QCOMPARE(a.asked[0].workstation, u"WARD4-PC"_s);
    // The text gives the time in local HH:mm, so the expected string converts the fixed UTC
    // instant the same way and passes in any time zone.
    QCOMPARE(EditConflict::text(a.asked[0]),
             u"Jose Cruz saved this record at %1 on WARD4-PC after you opened it."_s.arg(
                 QDateTime(QDate(2026, 12, 1), QTime(14, 2), Qt::UTC).toLocalTime().toString(u"HH:mm"_s)));
    QCOMPARE(savedBriefHistory(*fresh), u"Bs first (0)"_s); // Cancel wrote nothing
    // Still one revision: the cancelled save added none.
    QCOMPARE(count(*fresh, u"SELECT COUNT(*) AS n FROM Station..tbNurseProfileRevision WHERE IDNum = ?"_s,
                   {Admission}),
             1);

    QVERIFY(b.save(u"Bs second"_s)); // B's own load is its latest save: no question
    QVERIFY(b.asked.isEmpty());

    // Queued before the save, so the next question is answered by saving over B.
    a.answers = {EditConflict::Answer::SaveMine};
    QVERIFY(a.save(u"As entry"_s));
    // The first question (index 0) stays in the list; this is the second.
    QCOMPARE(a.asked.size(), 2);
    QCOMPARE(a.asked[1].number, 2); // the question names the latest, not the first it missed
    // Neither question came during a WindowCall or off the window's thread.
    QVERIFY(!a.askedDuringACall);
    QVERIFY(a.wroteOn && *a.wroteOn != a.windowsThread); // the write was a call off the window's thread
    // A's own save becomes its loaded revision, so A's next save is not asked unless someone else
    // saves first.
    QCOMPARE(a.history.loadedRevision(), 3);
    QCOMPARE(savedBriefHistory(*fresh), u"As entry (0)"_s);

    // Oldest first: index i holds revision i + 1, so all[1] is B's second save and all[2] is A's.
    const QList<history::Revision> all = Revisions::all(*fresh, Admission);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[1].employeeCode, u"N1002"_s); // B's revision stays in the history
    QCOMPARE(all[1].fields.value(u"briefhistory"_s), u"Bs second (0)"_s);
    QCOMPARE(all[2].employeeCode, u"N1001"_s);
    QCOMPARE(all[2].fields.value(u"briefhistory"_s), u"As entry (0)"_s);
    QCOMPARE(all[2].fields.value(u"BP"_s), u"120/80"_s);
    QCOMPARE(all[2].savedAt, QDateTime(QDate(2026, 12, 1), QTime(14, 2), Qt::UTC));
    // Stored as UTC text with milliseconds and a Z, not in local time.
    QCOMPARE(
        fresh
            ->query(u"SELECT SavedAt FROM Station..tbNurseProfileRevision WHERE IDNum = ? AND Revision = 3"_s,
                    {Admission})
            .text(0, u"SavedAt"),
        u"2026-12-01T14:02:00.000Z"_s);

    // The trail: the saves with their revision, both answers, the openings.
    QCOMPARE(
        count(*fresh,
              u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE IDNum = ? AND Event = 'record saved'"_s,
              {Admission}),
        3);
    // The Cancel and the Save Mine, in the order they were written; the Detail of each starts with
    // the answer's label.
    const db::RecordSet answers =
        fresh->query(u"SELECT Detail, EmployeeCode, Workstation FROM Station..tbAuditEvent WHERE IDNum = ? "
                     u"AND Event = 'conflict answered' ORDER BY EventID"_s,
                     {Admission});
    QCOMPARE(answers.recordCount(), 2);
    QVERIFY(answers.text(0, u"Detail").startsWith(u"Cancel"_s));
    QVERIFY(answers.text(1, u"Detail").startsWith(u"Save Mine"_s));
    QCOMPARE(answers.text(1, u"Workstation"), u"WARD3-PC"_s);
}

// Needs no database: it drives the question's dialogs directly with a made-up revision and made-up
// fields.
void TestRecordHistory::showChangesListsTheDifferingFields()
{
    history::Revision theirs;
    theirs.number = 2;
    theirs.employeeName = u"Jose Cruz"_s;
    theirs.fields = {{u"briefhistory"_s, u"fell at home"_s},
                     {u"PEskin"_s, u"warm"_s},
                     {u"BP"_s, u"120/80"_s},
                     {u"PatientHistoryCourse"_s, u"not compared: not in mine"_s}};
    const Fields mine{{u"briefhistory"_s, u"fell at home"_s},
                      {u"PEskin"_s, u"warm, moist"_s},
                      {u"BP"_s, u"130/90"_s},
                      {u"Others"_s, u"new remark"_s}};

    // Show Changes, then the question again, answered Cancel.
    platform::MsgBox::queueChoice(0);
    // Choice 0 opens Show Changes; when the question comes back, choice 2 cancels it.
    platform::MsgBox::queueChoice(2);
    QStringList rows;
    // Fires once the changes dialog's modal loop is running. It reads the table's rows, then
    // closes the dialog so the question can return.
    QTimer::singleShot(0, this, [&rows] {
        auto* dialog = qobject_cast<history::ChangesDialog*>(QApplication::activeModalWidget());
        // If the active modal widget is not a ChangesDialog, nothing is read, and the rows
        // comparison below reports it.
        if (!dialog)
            return;
        for (int row = 0; row < dialog->tblChanges->rowCount(); ++row)
            rows << dialog->tblChanges->item(row, 0)->text() + u'|' +
                        dialog->tblChanges->item(row, 1)->text() + u'|' +
                        dialog->tblChanges->item(row, 2)->text();
        dialog->reject();
    });
    // Builds the same kind of function that setAsk takes and calls it once.
    QCOMPARE(history::recordConflictQuestion(nullptr)(theirs, mine), EditConflict::Answer::Cancel);
    // Only fields in `mine` that differ are listed. briefhistory is equal and PatientHistoryCourse
    // is absent from mine, so neither appears. Others has no value on their side, so its middle
    // column is empty.
    QCOMPARE(rows, (QStringList{u"Blood Pressure|120/80|130/90"_s, u"Skin|warm|warm, moist"_s,
                                u"Remarks||new remark"_s}));
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    // Two boxes: the question, then the same question again after the changes dialog closed.
    QCOMPARE(shown.size(), 2);
    // The choices' order gives the queued indexes their meaning: 0 is Show Changes and 2 is
    // Cancel.
    QCOMPARE(shown[0].choices, (QStringList{u"Show &Changes"_s, u"&Save Mine"_s, u"Cancel"_s}));
}

void TestRecordHistory::revisionsAndAuditRefuseChanges_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("statement");
    // Each statement has no WHERE, so it would touch every revision or audit row.
    const std::pair<const char*, QString> statements[] = {
        {"update revision", u"UPDATE Station..tbNurseProfileRevision SET Fields = '{}'"_s},
        {"delete revision", u"DELETE FROM Station..tbNurseProfileRevision"_s},
        {"update audit", u"UPDATE Station..tbAuditEvent SET Detail = 'x'"_s},
        {"delete audit", u"DELETE FROM Station..tbAuditEvent"_s},
    };
    // Every statement is tried on both engines, named like "update revision sqlite".
    for (const auto& [name, sql] : statements) {
        QTest::newRow((QByteArray(name) + " sqlite").constData()) << db::Engine::SQLite << sql;
        QTest::newRow((QByteArray(name) + " postgres").constData()) << db::Engine::PostgreSQL << sql;
    }
    // TRUNCATE is added for PostgreSQL alone.
    QTest::newRow("truncate revision postgres")
        << db::Engine::PostgreSQL << u"TRUNCATE Station..tbNurseProfileRevision"_s;
}

void TestRecordHistory::revisionsAndAuditRefuseChanges()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, statement);
    AR_REQUIRE_ENGINE(engine);
    // Opened and saved once, so both tables hold rows the statement could change.
    OneStation opened(engine);
    auto& [fresh, a] = opened;
    QVERIFY(a.save(u"first"_s));
    const QString before =
        a.connection.query(u"SELECT Fields FROM Station..tbNurseProfileRevision"_s).text(0, u"Fields");
    const int events = count(a.connection, u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent"_s);
    // At least the load's 'record opened' and the save's 'record saved'.
    QVERIFY(events >= 2);
    // The application's own connection, as it logs in.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, a.connection.execute(statement));
    // Read back through the same connection: the refused statement changed nothing that connection
    // can see.
    QCOMPARE(a.connection.query(u"SELECT Fields FROM Station..tbNurseProfileRevision"_s).text(0, u"Fields"),
             before);
    QCOMPARE(count(a.connection, u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent"_s), events);
}

// The table is dropped after the load, so the save meets its absence only when it writes the
// event.
void TestRecordHistory::saveGoesOnWithoutAuditTable()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    OneStation opened(engine); // the tables are there at the load
    auto& [fresh, a] = opened;
    fresh->execute(u"DROP TABLE Station..tbAuditEvent"_s);
    // Removed first, so the check below sees only this save's entry.
    QFile::remove(platform::FailureLog::path());

    // The record and its revision are written even though the audit event is not.
    QVERIFY(a.save(u"kept"_s));
    QCOMPARE(savedBriefHistory(*fresh), u"kept (0)"_s);
    QCOMPARE(Revisions::latestNumber(*fresh, Admission), 1);
    QFile log(platform::FailureLog::path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The lost event is reported in the failure log instead.
    QVERIFY(log.readAll().contains("The audit event \"record saved\" was not written."));
}

void TestRecordHistory::historyRidesOnTheWrite_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<int>("statements");
    // SQLite: the revision and the audit row are statements of their own, in the same
    // file and transaction (no round trip to save). PostgreSQL: they ride on the write's
    // first statement, so a save costs the round trips of the write alone.
    QTest::newRow("sqlite") << db::Engine::SQLite << 4;
    QTest::newRow("postgres") << db::Engine::PostgreSQL << 2;
}

void TestRecordHistory::historyRidesOnTheWrite()
{
    QFETCH(db::Engine, engine);
    QFETCH(int, statements);
    AR_REQUIRE_ENGINE(engine);
    OneStation opened(engine);
    auto& [fresh, a] = opened;
    QStringList ran;
    // Collects every statement the station's own connection sends during the save.
    a.connection.setStatementHook([&](const QString& sql) { ran << sql; });
    QVERIFY(a.save(u"once"_s));
    // Cleared so the hook no longer refers to `ran`.
    a.connection.setStatementHook({});
    QCOMPARE(ran.size(), statements);
    // On either engine, exactly one statement names the revision table.
    QVERIFY(ran.filter(u"tbNurseProfileRevision"_s, Qt::CaseInsensitive).size() == 1);
    QCOMPARE(savedBriefHistory(*fresh), u"once (0)"_s);
    QCOMPARE(Revisions::latestNumber(*fresh, Admission), 1);
    // The event's Detail names the revision the save created.
    QCOMPARE(
        count(*fresh,
              u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE IDNum = ? AND Event = 'record saved' "
              u"AND Detail = 'revision 1'"_s,
              {Admission}),
        1);
}

// The write's first statement fails (here the vital signs' procedure) with the revision
// and the audit row riding on it: nothing is written, the write's own failure reaches the
// nurse, and no audit failure is logged that did not happen.
void TestRecordHistory::failedWriteLeavesNoHistory()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    OneStation opened(engine);
    auto& [fresh, a] = opened;
    QFile::remove(platform::FailureLog::path());
    // Throws only for the vital-signs statement, matched case-insensitively; everything else runs
    // as usual.
    a.connection.setStatementHook([](const QString& sql) {
        if (sql.contains(u"VitalSigns"_s, Qt::CaseInsensitive))
            throw platform::AppError(u"The vital signs were refused."_s, 1, u"P0001"_s);
    });
    // The save must throw. If it returns at all, true or false, the test fails.
    try {
        a.save(u"lost"_s);
        QFAIL("the save reported success");
    } catch (const platform::AppError& error) {
        // The nurse sees the write's own error text, unchanged.
        QCOMPARE(error.description(), u"The vital signs were refused."_s);
    }
    a.connection.setStatementHook({});
    // No revision, no 'record saved' event, and no profile text: the whole save was undone
    // together.
    QCOMPARE(Revisions::latestNumber(*fresh, Admission), 0);
    QCOMPARE(count(*fresh, u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE Event = 'record saved'"_s),
             0);
    QVERIFY(savedBriefHistory(*fresh).isEmpty());
    QFile log(platform::FailureLog::path());
    // An absent log passes too; only an audit-event entry would fail.
    QVERIFY(!log.open(QIODevice::ReadOnly) || !log.readAll().contains("audit event"));

    // The hook is removed first, so this save is not refused.
    QVERIFY(a.save(u"kept"_s)); // and the next save goes through as usual
    QCOMPARE(Revisions::latestNumber(*fresh, Admission), 1);
}

void TestRecordHistory::withoutTablesSavesAsBefore()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto fresh = testsupport::freshForProgram(engine);
    // Both tables are dropped before any station exists, so load and save find neither.
    fresh->execute(u"DROP TABLE Station..tbAuditEvent"_s);
    fresh->execute(u"DROP TABLE Station..tbNurseProfileRevision"_s);
    Station a(testsupport::lastProfile(), u"N1001"_s, u"WARD3-PC"_s);
    Station b(testsupport::lastProfile(), u"N1002"_s, u"WARD4-PC"_s);
    // Without the tables, AuditTrail has something to tell the user.
    QVERIFY(!history::AuditTrail::notice(a.connection).isEmpty());
    a.load();
    b.load();
    // -1, not 0: latestNumber gives 0 for a history with no revisions (see
    // failedWriteLeavesNoHistory), while -1 here marks that there is no history at all.
    QCOMPARE(a.history.loadedRevision(), -1);
    QVERIFY(b.save(u"B"_s));
    QVERIFY(a.save(u"A"_s)); // as before the history: the last save wins, nobody is asked
    QVERIFY(a.asked.isEmpty());
    QCOMPARE(savedBriefHistory(*fresh), u"A (0)"_s);
}

void TestRecordHistory::logInsAreAudited()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto fresh = testsupport::freshForProgram(engine);
    components::audit::setWorkstationName(u"WARD3-PC"_s);
    {
        // CurrentUser takes ownership of this connection.
        auto own = std::make_unique<db::Connection>(testsupport::lastProfile());
        own->open();
        components::CurrentUser user(std::move(own), components::logInDialogs());
        user.setPasswordDeptCode(u"14"_s);
        // A known user with a wrong password: audited under that employee's code, with the typed
        // name in Detail.
        QVERIFY(!user.tryLogIn(u"mreyes"_s, u"not-her-password"_s));
        // An unknown name: its EmployeeCode becomes a keyed hash (checked below).
        QVERIFY(!user.tryLogIn(u"nobody"_s, u"secret-typed"_s));
        // Succeeds: the 'log-in' event.
        QVERIFY(user.tryLogIn(u"mreyes"_s, u"ward-demo-1"_s));
    } // the session ends: log-out
    const db::RecordSet rows = fresh->query(
        u"SELECT Event, EmployeeCode, Workstation, Detail FROM Station..tbAuditEvent ORDER BY EventID"_s);
    QStringList events;
    for (int row = 0; row < rows.recordCount(); ++row) {
        events << rows.text(row, u"Event") + u'|' + rows.text(row, u"EmployeeCode") + u'|' +
                      rows.text(row, u"Detail");
        // Every event, log-out included, carries the workstation name set above.
        QCOMPARE(rows.text(row, u"Workstation"), u"WARD3-PC"_s);
        // Neither typed password shows up in any row's EmployeeCode or Detail.
        for (const QString& column : {u"EmployeeCode"_s, u"Detail"_s})
            QVERIFY(!rows.text(row, column).contains(u"secret"_s) &&
                    !rows.text(row, column).contains(u"not-her"_s));
    }
    // A name that is no employee's only as its keyed hash: it may be a password.
    const QString nameKey = rows.text(1, u"EmployeeCode");
    // A '?' then 32 lowercase hex digits. Row 1 is the unknown-name attempt.
    QVERIFY2(QRegularExpression(u"^\\?[0-9a-f]{32}$"_s).match(nameKey).hasMatch(), qPrintable(nameKey));
    QCOMPARE(events, (QStringList{u"failed log-in|N1001|typed: mreyes"_s,
                                  u"failed log-in|%1|unknown user name"_s.arg(nameKey), u"log-in|N1001|"_s,
                                  u"log-out|N1001|"_s}));
}

// An event in a transaction of its own commits without waiting for the disk; the
// connection must come out of it as durable as before, or the next save would not be.
void TestRecordHistory::eventAloneLeavesSavesDurable_data()
{
    testsupport::addEngineColumn();
    // Runs with the audit table present and dropped, so a failed event must also leave durability
    // as before.
    QTest::addColumn<bool>("auditTable");
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("%s, written", name) << engine << true;
        QTest::addRow("%s, audit table dropped", name) << engine << false;
    }
}

void TestRecordHistory::eventAloneLeavesSavesDurable()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, auditTable);
    AR_REQUIRE_ENGINE(engine);
    OneStation opened(engine);
    auto& [fresh, a] = opened;
    if (!auditTable)
        fresh->execute(u"DROP TABLE Station..tbAuditEvent"_s);
    // The second load: the count is 2, with OneStation's load as the first.
    a.load(); // "record opened", alone
    if (auditTable)
        QCOMPARE(
            count(*fresh, u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE Event = 'record opened'"_s),
            2);
    // Read through the station's own connection, the one that just committed the event alone.
    const QString durability =
        engine == db::Engine::SQLite
            ? a.connection.query(u"PRAGMA Station.synchronous"_s).value(0, u"synchronous").toString()
            : a.connection.query(u"SHOW synchronous_commit"_s).text(0, u"synchronous_commit");
    // SQLite synchronous 2 is FULL; PostgreSQL must be back to synchronous_commit on.
    QCOMPARE(durability, engine == db::Engine::SQLite ? u"2"_s : u"on"_s);
    QVERIFY(a.save(u"durable"_s));
    QCOMPARE(savedBriefHistory(*fresh), u"durable (0)"_s);
}

// Builds the application object and runs each private slot as a test; the definitions below only
// need the class declared above.
QTEST_MAIN(TestRecordHistory)
// The tests' own role is a superuser, which privileges never stop (the trigger does); the
// program's role in a hospital is not. Its tables, made by it, keep only INSERT and SELECT.
void TestRecordHistory::ownerRoleKeepsInsertAndSelectOnly_data()
{
    testsupport::addPostgresRow();
}

void TestRecordHistory::ownerRoleKeepsInsertAndSelectOnly()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto fresh = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Demo,
                                            testsupport::Role::Administrator);
    // The process id in the name keeps runs at the same time from dropping each other's role.
    const QString role = u"ar_ward_%1"_s.arg(QCoreApplication::applicationPid());
    // As made by the program's role in a hospital: the tables and their trigger's function.
    fresh->execute(u"DROP TABLE Station.tbNurseProfileRevision, Station.tbAuditEvent"_s);
    // The confirmations' trigger uses the function too: it goes with it.
    fresh->execute(u"DROP FUNCTION Station.tr_append_only() CASCADE"_s);
    // Clears a role a failed earlier run may have left behind.
    fresh->execute(u"DROP ROLE IF EXISTS %1"_s.arg(role));
    fresh->execute(u"CREATE ROLE %1 NOLOGIN NOSUPERUSER"_s.arg(role));
    fresh->execute(u"GRANT USAGE, CREATE ON SCHEMA Station TO %1"_s.arg(role));
    // From here, what the script makes is owned by this role, as in a hospital.
    fresh->execute(u"SET ROLE %1"_s.arg(role));
    QFile script(u":/hospital/own/history.postgres.sql"_s);
    QVERIFY(script.open(QIODevice::ReadOnly));
    // Run as the role: it makes the history tables and their trigger's function.
    fresh->executeScript(QString::fromUtf8(script.readAll()));

    // Of the five privileges checked on each table, only SELECT and INSERT may be held.
    for (const QString& table : {u"Station.tbNurseProfileRevision"_s, u"Station.tbAuditEvent"_s}) {
        for (const QString& privilege : {u"SELECT"_s, u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s, u"TRUNCATE"_s}) {
            const bool held =
                fresh->query(u"SELECT has_table_privilege(?, ?, ?) AS held"_s, {role, table, privilege})
                    .value(0, u"held")
                    .toBool();
            QVERIFY2(held == (privilege == u"SELECT"_s || privilege == u"INSERT"_s),
                     qPrintable(table + u' ' + privilege));
        }
    }
    // Still as the role: the insert is allowed and adds the table's only row.
    history::AuditTrail::write(*fresh, {components::audit::Event::LogIn, u"N1001"_s, {}, {}});
    try {
        fresh->execute(u"UPDATE Station..tbAuditEvent SET Detail = 'x'"_s);
        QFAIL("the update went through");
    } catch (const platform::AppError& e) {
        QVERIFY2(e.details().contains(u"permission denied"_s), qPrintable(e.details())); // not the trigger
    }
    // Back to the superuser before counting and cleaning up.
    fresh->execute(u"RESET ROLE"_s);
    // The update changed nothing, and the single inserted row is there.
    QCOMPARE(count(*fresh, u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent"_s), 1);
    // Drops what the role owns first; PostgreSQL refuses DROP ROLE while the role owns objects.
    fresh->execute(u"DROP OWNED BY %1"_s.arg(role));
    fresh->execute(u"DROP ROLE %1"_s.arg(role));
}

void TestRecordHistory::fieldsSurviveTheirJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"Alert, oriented to time, place and person."_s;
    // An empty text is also used as an empty key below.
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and backslashes") << u"\"ok\" \\n C:\\tmp\\ \\\""_s;
    QTest::newRow("line breaks and tabs") << u"line 1\r\nline 2\ttab\b\f"_s;
    // Every code point from 0 to 0x1F, then DEL (0x7F).
    QTest::newRow("every control character") << [] {
        QString s;
        for (char16_t c = 0; c < 0x20; ++c)
            s += QChar(c);
        return s + QChar(0x7f);
    }();
    QTest::newRow("beyond ASCII") << u"Ñiño, 37.5 °C, ≥ 90 %, 🩺"_s;
    QTest::newRow("looks like JSON") << u"{\"a\":1},[\"b\"]:null"_s;
}

// The revision's fields are written as JSON by hand; whatever a nurse typed reads back as typed.
void TestRecordHistory::fieldsSurviveTheirJson()
{
    QFETCH(QString, text);
    // The text is a key too, so keys go through the same escaping as values.
    const history::Fields fields{{u"briefhistory"_s, text}, {u"BP"_s, u"120/80"_s}, {text, u"as a key"_s}};
    const QString json = history::RecordFields::toJson(fields);
    QJsonParseError error;
    // Qt's own parser checks that the output is valid JSON independently of fromJson.
    QVERIFY(QJsonDocument::fromJson(json.toUtf8(), &error).isObject());
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The round trip gives back exactly the same keys and values.
    QCOMPARE(history::RecordFields::fromJson(json), fields);
}

#include "tst_recordhistory.moc"
