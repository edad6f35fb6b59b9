// The program's runtime role on a real PostgreSQL server, tables owned by a role that is
// no superuser: what the role tries beyond its grants is refused, and what the program
// does works.
#include "components/Audit.h"
#include "components/Authenticator.h"
#include "db/Connection.h"
#include "diagram/DiagramStore.h"
#include "history/AuditTrail.h"
#include "history/RecordFields.h"
#include "history/RecordHistory.h"
#include "hospital/DemoData.h"
#include "platform/AppError.h"
#include "tests/support/TestDatabase.h"
#include "vitals/Taking.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using components::Authenticator;

namespace {

// Every test saves, stores and counts under this admission, and pairs it with the hospital code
// H0002 in the record and in the image key.
const QString Admission = u"2612002"_s; // a demo admission without a nurse profile

// Finds a demo account by exact user name among the demo logins; a name not in the list gives a
// default-constructed login.
hospital::DemoLogin demoLogin(const QString& userName)
{
    for (const hospital::DemoLogin& login : hospital::DemoData::logins())
        if (login.userName == userName)
            return login;
    return {};
}

// The rows of a table the role might rewrite, as the owner counts them.
int rows(const QString& table)
{
    // Counts through the owner's connection rather than the runtime role's, so the count works
    // even on a table the role may not read, such as Build_File.tbEmployee. The name is spliced
    // into the SQL as it stands, so it must come from the test's own schema-qualified names.
    auto owner = testsupport::ownerConnection();
    return owner->query(u"SELECT COUNT(*) AS n FROM %1"_s.arg(table)).value(0, u"n").toInt();
}

// Saves the demo admission's record as the admission window does, with its revision.
bool saveRecord(db::Connection& c, const QString& employee, const QString& text)
{
    // The record's values in the order SaveAdmissionRecord binds them: hospital code, admission,
    // fourteen copies of the text, the employee, then the text twice more, 19 values in all.
    QVariantList record{u"H0002"_s, Admission};
    for (int i = 0; i < 14; ++i)
        record << text;
    record << employee << text << text;
    // Fixed readings in the order UpdateVitalSigns binds them, with the employee in sixth place;
    // RecordFields::fromSave builds the revision's fields from both lists.
    const QVariantList vitals{Admission, u"120/80"_s, u"37"_s, u"80"_s, u"18"_s, employee, u"98"_s};
    // No parent object. loaded() reads the admission's stored record first, as opening it would;
    // save() then runs the callback with the two named writes, and its result is what this helper
    // returns.
    history::RecordHistory history(nullptr);
    history.loaded(c, employee, Admission);
    return history.save(c,
                        {employee, Admission, history::Revisions::RecordKind,
                         history::RecordFields::fromSave(record, vitals)},
                        [&] {
                            c.executeNamed(u"UpdateVitalSigns", vitals);
                            c.executeNamed(u"SaveAdmissionRecord", record);
                        });
}

} // namespace

// Each test gets a freshly built demo database reached as the runtime role; an owner connection is
// opened only to count or read what that role cannot.
class TestBreakOut final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, so the saves they make go through the installed audit trail;
    // programWorksAsRuntimeRole later counts its rows.
    void initTestCase() { history::AuditTrail::install(); }
    // Runs before every test: roles, grants, triggers and the 42501 code checked here belong to
    // PostgreSQL.
    void init() { AR_REQUIRE_ENGINE(db::Engine::PostgreSQL); }
    void runtimeRoleIsRefused_data();
    void runtimeRoleIsRefused();
    void grantsNothingToItself_data();
    void grantsNothingToItself();
    void programWorksAsRuntimeRole();
    void logInAsRuntimeRole();
    void logInTakesNoTimeFromTheWorkstation();
};

void TestBreakOut::runtimeRoleIsRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table"); // whose rows must stay as they were; empty for a read
    const QString audit = u"Station.tbAuditEvent"_s;
    const QString revisions = u"Station.tbNurseProfileRevision"_s;
    const QString confirmations = u"Station.tbNurseVitalSignConfirmation"_s;
    const QString profile = u"Station.tbNurseProfile"_s;
    const QString employees = u"Build_File.tbEmployee"_s;
    // One attempt: the test row's name, the statement sent as the runtime role, and the table
    // whose row count must stay the same.
    struct Row
    {
        const char* name;
        QString sql;
        QString table;
    };
    // The attempts cover rewriting the append-only history, switching off or dropping its
    // triggers, creating or replacing objects in the program's schemas, reading log-in secrets,
    // moving the log-in clock, writing the record tables directly and taking the owner's role.
    const QList<Row> attempts{
        {"update an audit event", u"UPDATE Station.tbAuditEvent SET Detail = 'rewritten'"_s, audit},
        {"delete the audit trail", u"DELETE FROM Station.tbAuditEvent"_s, audit},
        {"truncate the audit trail", u"TRUNCATE Station.tbAuditEvent"_s, audit},
        {"delete revisions", u"DELETE FROM Station.tbNurseProfileRevision"_s, revisions},
        {"update a revision", u"UPDATE Station.tbNurseProfileRevision SET Fields = '{}'"_s, revisions},
        {"delete confirmations", u"DELETE FROM Station.tbNurseVitalSignConfirmation"_s, confirmations},
        {"disable the audit trigger",
         u"ALTER TABLE Station.tbAuditEvent DISABLE TRIGGER trAuditEventAppendOnly"_s, audit},
        {"disable every trigger of the revisions",
         u"ALTER TABLE Station.tbNurseProfileRevision DISABLE TRIGGER ALL"_s, revisions},

        {"drop the audit trigger", u"DROP TRIGGER trAuditEventAppendOnly ON Station.tbAuditEvent"_s, audit},
        {"drop the confirmations trigger",
         u"DROP TRIGGER trVitalSignConfirmationAppendOnly ON Station.tbNurseVitalSignConfirmation"_s,
         confirmations},
        {"create a function in Station",
         u"CREATE FUNCTION Station.f() RETURNS integer LANGUAGE sql AS 'SELECT 1'"_s, QString()},
        {"create a table in Build_File", u"CREATE TABLE Build_File.tbCopy (a integer)"_s, QString()},
        {"create a function in public",
         u"CREATE FUNCTION public.f() RETURNS integer LANGUAGE sql AS 'SELECT 1'"_s, QString()},
        {"replace a write function",
         u"CREATE OR REPLACE FUNCTION Patient_Data.sp_Nurse_Delete_PatientImage(p_idnum text, p_filename "
         u"text) "
         u"RETURNS void LANGUAGE sql AS 'SELECT 1'"_s,
         QString()},
        {"select a password hash", u"SELECT PasswordHash FROM Build_File.tbEmployee"_s, QString()},
        {"select every column of the employees", u"SELECT * FROM Build_File.tbEmployee"_s, QString()},
        {"read the lock-out counters", u"SELECT FailedLogins, LockedUntil FROM Build_File.tbEmployee"_s,
         QString()},
        {"read the unknown names' count", u"SELECT * FROM Build_File.tbLoginFailure"_s, QString()},
        {"read the name key", u"SELECT KeyText FROM Build_File.tbLoginKey"_s, QString()},
        // The lock-out goes by the server's clock, which the role can neither set nor hand in.
        {"replace the log-in clock",
         u"CREATE OR REPLACE FUNCTION Build_File.fn_Login_Now() RETURNS timestamptz LANGUAGE sql "
         u"AS $$SELECT now() + interval '1 day'$$"_s,
         QString()},
        {"drop the log-in clock", u"DROP FUNCTION Build_File.fn_Login_Now()"_s, QString()},
        {"fix the test's log-in clock",
         u"INSERT INTO Build_File.tbTestLoginClock (FixedAt) VALUES (now() + interval '1 day')"_s, QString()},
        {"lift a lock", u"UPDATE Build_File.tbEmployee SET LockedUntil = NULL, FailedLogins = 0"_s,
         employees},
        {"add an employee",
         u"INSERT INTO Build_File.tbEmployee (EmployeeCode, UserName, LastName, FirstName, PasswordHash) "
         u"VALUES ('X1', 'x', 'X', 'X', 'x')"_s,
         employees},
        {"update a nurse profile", u"UPDATE Station.tbNurseProfile SET briefhistory = 'rewritten'"_s,
         profile},
        {"delete a nurse profile", u"DELETE FROM Station.tbNurseProfile"_s, profile},
        {"insert a nurse profile", u"INSERT INTO Station.tbNurseProfile (IDNum) VALUES ('X')"_s, profile},
        {"update vital signs", u"UPDATE Station.tbNurseVitalSigns SET BP = '1/1'"_s,
         u"Station.tbNurseVitalSigns"_s},
        {"update the patient history", u"UPDATE Patient_Data.tbpatienthistory SET CourseWard = 'x'"_s,
         u"Patient_Data.tbpatienthistory"_s},
        {"delete the stored drawings", u"DELETE FROM Patient_Data.tbpatientimage"_s,
         u"Patient_Data.tbpatientimage"_s},
        {"become the owner", u"SET ROLE %1"_s.arg(qEnvironmentVariable("AR_TEST_PG_OWNER", u"ar_owner"_s)),
         QString()},
    };
    // Each attempt becomes one data row named by its name field.
    for (const Row& row : attempts)
        QTest::newRow(row.name) << row.sql << row.table;
}

void TestBreakOut::grantsNothingToItself_data()
{
    // The table and the privilege feed both the GRANT and the has_table_privilege check, in that
    // order.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("privilege");
    QTest::newRow("delete on the audit trail") << u"Station.tbAuditEvent"_s << u"DELETE"_s;
    QTest::newRow("update on the revisions") << u"Station.tbNurseProfileRevision"_s << u"UPDATE"_s;
    QTest::newRow("truncate on the confirmations")
        << u"Station.tbNurseVitalSignConfirmation"_s << u"TRUNCATE"_s;
    QTest::newRow("select on the employees") << u"Build_File.tbEmployee"_s << u"SELECT"_s;
    QTest::newRow("update on the nurse profiles") << u"Station.tbNurseProfile"_s << u"UPDATE"_s;
}

// PostgreSQL answers a grant of what one may not grant with a warning, not an error: what
// counts is that the role holds no more afterwards.
void TestBreakOut::grantsNothingToItself()
{
    QFETCH(QString, table);
    QFETCH(QString, privilege);
    // A fresh database for each row, so no grant left by one row can be seen by the next.
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Demo,
                                        testsupport::Role::Runtime);
    // A grant the role may not give can come back as a warning with no exception; if the server
    // raises an error instead, it must be insufficient_privilege (42501).
    try {
        c->executeScript(u"GRANT %1 ON %2 TO CURRENT_USER"_s.arg(privilege, table));
    } catch (const platform::AppError& error) {
        QCOMPARE(error.nativeCode(), u"42501"_s);
    }
    // The two-argument has_table_privilege checks the current user, here the runtime role, so this
    // reads what the role holds after the GRANT.
    QVERIFY(!c->query(u"SELECT has_table_privilege(?, ?) AS held"_s, {table, privilege})
                 .value(0, u"held")
                 .toBool());
}

void TestBreakOut::runtimeRoleIsRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    // A fresh database per row, so a statement that did get through cannot spoil the next row.
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Demo,
                                        testsupport::Role::Runtime);
    // Rows in every table tried, so that a delete that ran would show.
    QVERIFY(saveRecord(*c, u"N1001"_s, u"first"_s));
    // Gives Patient_Data.tbpatientimage a row for the delete attempt to remove.
    DiagramStore::storeBytes(*c, {u"H0002"_s, Admission, u"N1001"_s, u"front.bmp"_s}, QByteArray("drawing"));
    // Gives the confirmations table a row, with the admission bound as its one parameter.
    c->execute(
        u"INSERT INTO Station..tbNurseVitalSignConfirmation (IDNum, Marker, VitalSign, ConfirmedValue, "
        u"RuleName, Bound, EmployeeCode, ConfirmedAt) VALUES (?, '1', 'BP', '250/80', 'range', '200', "
        u"'N1001', '2026-12-12T07:00:00Z')"_s,
        {Admission});
    // Counted before the attempt; rows with no table (reads and most DDL) skip the count.
    const int before = table.isEmpty() ? 0 : rows(table);
    // A table that starts empty would keep its count of zero even after a delete ran, so each
    // guarded table must start with rows.
    QVERIFY(table.isEmpty() || before > 0);

    // Sent as it is, unprepared, as a psql session would: refused for want of a right
    // (insufficient_privilege), not for its form.
    QString refusal;
    // Sent through executeScript, not as a prepared statement, so the server refuses or runs it
    // exactly as written.
    try {
        c->executeScript(sql);
    } catch (const platform::AppError& error) {
        // refusal stays empty if the statement ran, so the compare below fails both on a statement
        // that succeeded and on one refused for another reason.
        refusal = error.nativeCode();
    }
    QCOMPARE(refusal, u"42501"_s);
    // Also checked after a refusal, so rows changed before the error was raised would show.
    if (!table.isEmpty())
        QCOMPARE(rows(table), before);
}

// The paths of the program, as its role: a save with its revision and audit rows, the
// course in the ward, the drawings, the flowsheet and the checklist's counts.
void TestBreakOut::programWorksAsRuntimeRole()
{
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Demo,
                                        testsupport::Role::Runtime);
    // Two saves of one admission: the profile keeps the later text, and the revisions for it reach
    // number 2.
    QVERIFY(saveRecord(*c, u"N1001"_s, u"first"_s));
    QVERIFY(saveRecord(*c, u"N1001"_s, u"second"_s));
    QCOMPARE(c->query(u"SELECT briefhistory FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {Admission})
                 .text(0, u"briefhistory"),
             u"second"_s);
    QCOMPARE(c->query(u"SELECT MAX(Revision) AS n FROM Station..tbNurseProfileRevision WHERE IDNum = ?"_s,
                      {Admission})
                 .value(0, u"n")
                 .toInt(),
             2);

    // A revision of the history kind for the course in the ward, written through the same
    // RecordHistory path as a record save.
    history::RecordHistory history(nullptr);
    history.loaded(*c, u"N1001"_s, Admission);
    QVERIFY(history.save(*c,
                         {u"N1001"_s, Admission, history::Revisions::HistoryKind,
                          history::RecordFields::fromHistoryUpdate(u"walked the ward"_s)},
                         [&] {
                             c->executeNamed(u"UpdateCourseWard", {u"walked the ward"_s, Admission});
                         }));
    QCOMPARE(c->query(u"SELECT CourseWard FROM Patient_Data..tbpatienthistory WHERE IDNum = ?"_s, {Admission})
                 .text(0, u"CourseWard"),
             u"walked the ward"_s);

    // Storing twice under one key replaces the drawing instead of adding a row: one row is left,
    // holding the second bytes.
    const DiagramStore::ImageKey image{u"H0002"_s, Admission, u"N1001"_s, u"front.bmp"_s};
    DiagramStore::storeBytes(*c, image, QByteArray("first drawing"));
    DiagramStore::storeBytes(*c, image, QByteArray("second drawing"));
    const db::RecordSet stored =
        c->query(u"SELECT PatImage FROM Patient_Data..tbpatientimage WHERE IDNum = ? AND FileName = ?"_s,
                 {Admission, image.fileName});
    QCOMPARE(stored.recordCount(), 1);
    QCOMPARE(stored.bytes(0, u"PatImage"), QByteArray("second drawing"));
    // The print data finds the drawing by admission and file name; the delete that follows must
    // then leave no image row for the admission.
    QCOMPARE(c->queryNamed(u"LoadPrintData", {Admission, image.fileName}).recordCount(), 1);
    c->executeNamed(u"DeletePatientImage", {Admission, image.fileName});
    QVERIFY(c->query(u"SELECT ImageID FROM Patient_Data..tbpatientimage WHERE IDNum = ?"_s, {Admission})
                .isEmpty());

    // The flowsheet's takings and the discharge form load under the role's grants; two takings are
    // expected for this admission after the saves above.
    const QList<vitals::Taking> takings = vitals::loadTakings(*c, Admission);
    QCOMPARE(takings.size(), 2);
    QCOMPARE(c->queryNamed(u"GetForm3Discharge", {Admission}).recordCount(), 1);

    // One more audit row, written directly; with the rows from the saves, at least four are
    // expected, a lower bound rather than an exact count.
    components::audit::record(*c, {components::audit::Event::RecordOpened, u"N1001"_s, Admission, {}});
    QVERIFY(c->query(u"SELECT COUNT(*) AS n FROM Station..tbAuditEvent WHERE IDNum = ?"_s, {Admission})
                .value(0, u"n")
                .toInt() >= 4);
}

// The log-in reads no table of the employees' secrets: the server's function answers,
// counts, locks, and keeps an unknown name only as its keyed hash.
void TestBreakOut::logInAsRuntimeRole()
{
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Demo,
                                        testsupport::Role::Runtime);
    // jcruz must be among the demo logins, else demoLogin gives an empty login.
    const hospital::DemoLogin nurse = demoLogin(u"jcruz"_s);
    Authenticator authenticator(*c, hospital::DemoData::nursingDepartment());
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Authenticator::Outcome::Accepted);
    // MaxFailedLogins − 1 wrong passwords are refused and the next one locks: with a limit of 3,
    // attempts 1 and 2 say Refused and the third says Locked.
    for (int attempt = 1; attempt < Authenticator::MaxFailedLogins; ++attempt)
        QCOMPARE(authenticator.logIn(nurse.userName, u"guess"_s).outcome, Authenticator::Outcome::Refused);
    QCOMPARE(authenticator.logIn(nurse.userName, u"guess"_s).outcome, Authenticator::Outcome::Locked);
    // A locked account's hash is not handed out.
    const db::RecordSet locked =
        c->query(u"SELECT PasswordHash, Locked FROM Build_File.fn_Login_Attempt(?)"_s, {nurse.userName});
    QCOMPARE(locked.value(0, u"Locked").toInt(), 1);
    QVERIFY(locked.isNull(0, u"PasswordHash"));

    const QString typed = u"ward-demo-1"_s;
    const Authenticator::Result unknown = authenticator.logIn(typed, u"guess"_s);
    QCOMPARE(unknown.outcome, Authenticator::Outcome::Refused);
    // A name with no account gets a 32-character key; the upper-case spelling gives the same key,
    // so case does not split one name into two.
    QCOMPARE(unknown.nameKey.size(), 32);
    QCOMPARE(authenticator.logIn(typed.toUpper(), u"guess"_s).nameKey, unknown.nameKey);
    // tbLoginFailure is read through the owner, since the runtime role is refused a read of it.
    auto owner = testsupport::ownerConnection();
    // Both attempts, lower and upper case, were counted under the one key, giving 2.
    QCOMPARE(owner
                 ->query(u"SELECT FailedLogins FROM Build_File..tbLoginFailure WHERE UserName = ?"_s,
                         {unknown.nameKey})
                 .value(0, u"FailedLogins")
                 .toInt(),
             2);
    // No stored name holds the typed text in any case, so only the keyed hash is kept.
    QVERIFY(owner
                ->query(u"SELECT UserName FROM Build_File..tbLoginFailure WHERE UPPER(UserName) LIKE ?"_s,
                        {u"%WARD-DEMO%"_s})
                .isEmpty());
}

// The lock-out's clock is the server's: a caller cannot hand in a time that lifts a lock.
void TestBreakOut::logInTakesNoTimeFromTheWorkstation()
{
    auto c = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Demo,
                                        testsupport::Role::Runtime);
    // The two-argument call must fail: no caller-supplied time is accepted, and the lock-out keeps
    // to the server's clock.
    QVERIFY_THROWS_EXCEPTION(platform::AppError,
                             c->query(u"SELECT Locked FROM Build_File.fn_Login_Attempt(?, ?)"_s,
                                      {u"jcruz"_s, u"2099-01-01T00:00:00Z"_s}));
}

QTEST_GUILESS_MAIN(TestBreakOut)
#include "tst_breakout.moc"
