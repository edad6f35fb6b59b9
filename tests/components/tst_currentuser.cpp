/*
 * Qt Test suite for the log-in component: Authenticator checks a name and password against a fresh
 * demo database on SQLite and PostgreSQL, counts failures and locks accounts, while CurrentUser
 * runs the whole log-in through the window or through callbacks it is given. Every test starts
 * from init, which records message boxes for takeShown instead of showing them and fixes the
 * workstation clock at Start. testsupport::setClock moves the server's clock on its own. Qt Test
 * runs the slots in declaration order, and decoyIsMadeBeforeTheLogInWindow must come first because
 * Authenticator::prepared is process-wide. The last tests read profile files and settings written
 * into the shared temporary directory.
 */
#include "components/Authenticator.h"
#include "components/CurrentUser.h"
#include "components/ProfileFile.h"
#include "components/SessionSettings.h"
#include "components/WindowCall.h"
#include "components/widgets/ComponentDialogs.h"
#include "components/widgets/LoginDialog.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "hospital/DemoData.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/PasswordHash.h"
#include "platform/widgets/MsgBox.h"
#include "tests/components/ModalDriver.h"
#include "tests/support/NurseSession.h"
#include "tests/support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using components::Authenticator;
using Outcome = components::Authenticator::Outcome;

// Lets Outcome be a column type for QTest::addColumn and a type for QFETCH.
Q_DECLARE_METATYPE(components::Authenticator::Outcome)

namespace {

// Linear search of the demo logins; a name not found gives a default DemoLogin with empty fields,
// so a wrong name here shows up as failed comparisons later.
hospital::DemoLogin demoLogin(const QString& userName)
{
    for (const hospital::DemoLogin& login : hospital::DemoData::logins())
        if (login.userName == userName)
            return login;
    return {};
}

// When the tests begin, on the workstation and on the server.
const QDateTime Start(QDate(2026, 12, 12), QTime(7, 0), Qt::UTC);

// Department code handed to Authenticator and to setPasswordDeptCode; the demo pharmacist belongs
// to another department and is answered NoAccess.
QString station()
{
    return hospital::DemoData::nursingDepartment();
}

// QVERIFY inside a void helper returns only from the helper, so the test goes on after a failed
// write. Truncate lets a test rewrite the same path, as profileFile does with ward.conf.
// Permissions are set after closing, so the final mode does not depend on how the file was
// created.
void writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// Mode 600: the form the password file is expected to have, and the base to which the refusal test
// adds ReadOther.
constexpr QFileDevice::Permissions ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Wrong passwords, refused until the last that locks the account: its answer.
Authenticator::Result wrongUntilLocked(Authenticator& authenticator, const QString& user)
{
    // Makes MaxFailedLogins - 1 wrong attempts, which are all expected to be Refused. If any other
    // answer comes back, it returns a default Result so the caller's check for Locked fails. With
    // a limit of 5, attempts 1 to 4 are refused and the fifth is returned.
    for (int attempt = 1; attempt < Authenticator::MaxFailedLogins; ++attempt)
        if (authenticator.logIn(user, u"guess"_s).outcome != Outcome::Refused)
            return {};
    return authenticator.logIn(user, u"guess"_s);
}

// Types into the log-in window and presses OK; says whether the window closed.
bool submit(QWidget* dialog, const QString& user, const QString& password)
{
    // A window that is not the log-in window counts as not closed.
    auto* login = qobject_cast<components::LoginDialog*>(dialog);
    if (!login)
        return false;
    login->txtUserName->setText(user);
    // Clearing first matters when one window gets several submissions; keyClicks then types key by
    // key as a user would.
    login->txtPassword->clear();
    QTest::keyClicks(login->txtPassword, password);
    QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    // The window stays visible after a refusal and hides once the log-in is accepted or refused
    // for good.
    return !login->isVisible();
}

} // namespace

// Qt Test runs these slots in declaration order, which keeps the decoy test ahead of every other
// log-in. m_dir lives as long as the test object, so all tests share it.
class TestCurrentUser final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // First: no log-in of this run has needed the decoy yet.
    void decoyIsMadeBeforeTheLogInWindow();
    void logIn_data();
    void logIn();
    // The shared engines() helper supplies the engine column and the engine rows for the
    // data-driven lock-out tests.
    void fiveWrongPasswordsLockTheAccount_data() { engines(); }
    void fiveWrongPasswordsLockTheAccount();
    void rightPasswordStartsTheCountAgain_data() { engines(); }
    void rightPasswordStartsTheCountAgain();
    void lockOutGoesByTheServersClock_data();
    void lockOutGoesByTheServersClock();
    void answersDoNotTellWhichNamesExist_data() { engines(); }
    void answersDoNotTellWhichNamesExist();

    void unknownNameIsKeptOnlyAsItsKey_data() { engines(); }
    void unknownNameIsKeptOnlyAsItsKey();

    void connectedOnlyAfterTheRightPassword();
    void asksOnlyThroughWhatItIsGiven();
    void givingUpLeavesItUnconnected_data();
    void givingUpLeavesItUnconnected();
    void serverThatDoesNotAnswerShowsTheWait_data();
    void serverThatDoesNotAnswerShowsTheWait();
    void passwordFileOpenToOthersIsRefused();
    void passwordStaysOutOfTheTextForms_data();
    void passwordStaysOutOfTheTextForms();

    void profileFile();
    void settingsOverrideTheBuiltInValuesButNotTheDepartment();

private:
    // Adds the engine column and its rows; the tests that use it QFETCH only the engine.
    static void engines()
    {
        testsupport::addEngineColumn();
        testsupport::addEngineRows();
    }
    QTemporaryDir m_dir;
};

// Each test starts with no recorded messages and a workstation clock fixed at Start, so
// lockedUntil and the times in messages can be compared exactly.
void TestCurrentUser::init()
{
    platform::MsgBox::setScripted(true);
    platform::MsgBox::reset();
    platform::Clock::setFixed(Start);
}

// An empty QDateTime releases the fixed workstation clock.
void TestCurrentUser::cleanup()
{
    platform::Clock::setFixed({});
}

// Each row appears once per engine. Names are trimmed and matched in any letter case, and so are
// employee codes, while passwords are case-sensitive. A wrong password still reports the nurse's
// employee code, but an unknown name reports none. The quoted name must be refused like any other
// unknown name.
void TestCurrentUser::logIn_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("employeeCode");
    const hospital::DemoLogin nurse = demoLogin(u"mreyes"_s);
    const hospital::DemoLogin pharmacist = demoLogin(u"lgarcia"_s);
    struct Row
    {
        const char* name;
        QString user;
        QString password;
        Outcome outcome;
        QString code;
    };
    const QList<Row> rows = {
        {"user name", nurse.userName, nurse.password, Outcome::Accepted, nurse.employeeCode},
        {"user name in capitals, padded", u"  "_s + nurse.userName.toUpper() + u" "_s, nurse.password,
         Outcome::Accepted, nurse.employeeCode},
        {"employee code", nurse.employeeCode, nurse.password, Outcome::Accepted, nurse.employeeCode},
        {"employee code in small letters", nurse.employeeCode.toLower(), nurse.password, Outcome::Accepted,
         nurse.employeeCode},
        {"wrong password", nurse.userName, nurse.password + u"x"_s, Outcome::Refused, nurse.employeeCode},
        {"password in other case", nurse.userName, nurse.password.toUpper(), Outcome::Refused,
         nurse.employeeCode},
        {"empty password", nurse.userName, QString(), Outcome::Refused, nurse.employeeCode},
        {"unknown user", u"nobody"_s, nurse.password, Outcome::Refused, QString()},
        {"quote in user name", u"x' OR '1'='1"_s, nurse.password, Outcome::Refused, QString()},
        {"other department", pharmacist.userName, pharmacist.password, Outcome::NoAccess,
         pharmacist.employeeCode},
    };
    // Row names get an engine prefix, for example "postgres/wrong password", so one engine's rows
    // can be picked on the command line.
    for (const Row& row : rows) {
        for (const db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL})
            QTest::newRow(
                (QByteArray(engine == db::Engine::SQLite ? "sqlite/" : "postgres/") + row.name).constData())
                << engine << row.user << row.password << row.outcome << row.code;
    }
}

void TestCurrentUser::logIn()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(Outcome, outcome);
    QFETCH(QString, employeeCode);
    AR_REQUIRE_ENGINE(engine);
    // Each row gets its own demo database, so failures from earlier rows cannot add up to a lock.
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    Authenticator authenticator(*c, station());

    const Authenticator::Result result = authenticator.logIn(user, password);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.employeeCode, employeeCode);
    // Every accepted row logs in as mreyes, so the expected name is always that nurse's.
    if (outcome == Outcome::Accepted)
        QCOMPARE(result.employeeName, demoLogin(u"mreyes"_s).name);
    else
        QVERIFY(result.employeeName.isEmpty());
    // A wrong user and a wrong password read the same.
    if (outcome == Outcome::Refused)
        QCOMPARE(authenticator.message(result),
                 authenticator.message(authenticator.logIn(u"nobody"_s, u"x"_s)));
}

void TestCurrentUser::fiveWrongPasswordsLockTheAccount()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    // The server's clock is set to Start, the same time the workstation shows.
    testsupport::setClock(Start);
    const hospital::DemoLogin nurse = demoLogin(u"jcruz"_s);
    Authenticator authenticator(*c, station());

    const Authenticator::Result fifth = wrongUntilLocked(authenticator, nurse.userName);
    QCOMPARE(fifth.outcome, Outcome::Locked);
    // The lock ends LockMinutes after the fifth failure, for example LockMinutes after 07:00 UTC
    // on the start date.
    QCOMPARE(fifth.lockedUntil, platform::Clock::now().toUTC().addSecs(Authenticator::LockMinutes * 60));
    QVERIFY(authenticator.message(fifth).contains(u"locked"_s));

    // Even the right password, and from another workstation.
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Locked);
    // A second connection to the same database stands for another workstation; the lock is held in
    // the database, not in the Authenticator object.
    db::Connection otherWorkstation(testsupport::lastProfile());
    otherWorkstation.open();
    Authenticator elsewhere(otherWorkstation, station());
    QCOMPARE(elsewhere.logIn(nurse.employeeCode, nurse.password).outcome, Outcome::Locked);
    // Other accounts go on working.
    const hospital::DemoLogin colleague = demoLogin(u"aramos"_s);
    QCOMPARE(authenticator.logIn(colleague.userName, colleague.password).outcome, Outcome::Accepted);

    // Checks the edges: one second before the lock ends it still holds, and one second after it
    // the right password is accepted.
    testsupport::setClock(Start.addSecs(Authenticator::LockMinutes * 60 - 1));
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Locked);
    testsupport::setClock(Start.addSecs(Authenticator::LockMinutes * 60 + 1));
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Accepted);
    // The program's role reads no counter: the owner looks.
    const db::RecordSet row = testsupport::ownerConnection()->query(
        u"SELECT FailedLogins, LockedUntil FROM Build_File..tbEmployee WHERE EmployeeCode = ?"_s,
        {nurse.employeeCode});
    QCOMPARE(row.value(0, u"FailedLogins").toInt(), 0);
    QVERIFY(row.isNull(0, u"LockedUntil"));
}

void TestCurrentUser::rightPasswordStartsTheCountAgain()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    const hospital::DemoLogin nurse = demoLogin(u"jcruz"_s);
    Authenticator authenticator(*c, station());
    // Each wrong password must be refused, not locked.
    const auto wrong = [&](int times) {
        for (int i = 0; i < times; ++i)
            QCOMPARE(authenticator.logIn(nurse.userName, u"guess"_s).outcome, Outcome::Refused);
    };

    wrong(Authenticator::MaxFailedLogins - 1);
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Accepted);
    wrong(Authenticator::MaxFailedLogins - 1);
    // Unknown users are never counted against anyone.
    for (int i = 0; i < Authenticator::MaxFailedLogins - 1; ++i)
        QCOMPARE(authenticator.logIn(u"nobody"_s, u"guess"_s).outcome, Outcome::Refused);
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Accepted);
}

// PostgreSQL only, with the workstation's clock one day ahead of or behind the server's.
void TestCurrentUser::lockOutGoesByTheServersClock_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<qint64>("skew"); // of the workstation's clock, in seconds
    QTest::newRow("postgres/workstation a day ahead") << db::Engine::PostgreSQL << qint64(24 * 3600);
    QTest::newRow("postgres/workstation a day behind") << db::Engine::PostgreSQL << qint64(-24 * 3600);
}

// A workstation with a wrong clock, or one its user set, neither shortens nor lifts a lock:
// the server counts the lock's minutes by its own clock.
void TestCurrentUser::lockOutGoesByTheServersClock()
{
    QFETCH(db::Engine, engine);
    QFETCH(qint64, skew);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    // The server's clock is set to Start and the workstation's to Start plus the skew, so the two
    // disagree by a whole day.
    testsupport::setClock(Start);
    platform::Clock::setFixed(Start.addSecs(skew));
    const hospital::DemoLogin nurse = demoLogin(u"jcruz"_s);
    Authenticator authenticator(*c, station());

    const Authenticator::Result fifth = wrongUntilLocked(authenticator, nurse.userName);
    QCOMPARE(fifth.outcome, Outcome::Locked);
    // The end of the lock comes from the server's Start, whichever way the workstation's clock is
    // off.
    QCOMPARE(fifth.lockedUntil, Start.addSecs(Authenticator::LockMinutes * 60));

    // The workstation's clock set past the lock's end: still locked, on the server's clock.
    platform::Clock::setFixed(Start.addDays(2));
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Locked);
    // Only moving the server's clock past the lock's end lets the right password in again.
    testsupport::setClock(Start.addSecs(Authenticator::LockMinutes * 60 + 1));
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Accepted);
}

// A known name and a name that is no employee's get the same answers, in the same
// order, each after one password verification; both lock, on every workstation.
void TestCurrentUser::answersDoNotTellWhichNamesExist()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    auto c = testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime);
    testsupport::setClock(Start);
    const hospital::DemoLogin nurse = demoLogin(u"jcruz"_s);
    int verified = 0;
    // The injected verify function counts calls so the test can check that known and unknown names
    // each cost exactly one verification.
    Authenticator authenticator(*c, station(), [&verified](const QString& hash, const QString& password) {
        ++verified;
        return platform::PasswordHash::verify(hash, password);
    });
    // The unknown name typed in other letter cases is one name.
    const QStringList unknown{u"nobody"_s, u"NoBody"_s, u" NOBODY "_s};
    Authenticator::Result known;
    // Runs one attempt for the nurse and one for the unknown name, then checks the outcome, lock
    // end and message match. The unknown spelling is chosen by attempt % 3: attempts 1 to 4 use
    // NoBody, NOBODY with spaces, nobody, then NoBody again.
    const auto both = [&](int attempt, const QString& knownPassword) {
        const int before = verified;
        known = authenticator.logIn(nurse.userName, knownPassword);
        QCOMPARE(verified, before + 1);
        const Authenticator::Result other =
            authenticator.logIn(unknown.at(attempt % unknown.size()), u"guess"_s);
        QCOMPARE(verified, before + 2);
        QCOMPARE(other.outcome, known.outcome);
        QCOMPARE(other.lockedUntil, known.lockedUntil);
        QCOMPARE(authenticator.message(other), authenticator.message(known));
    };
    // Four refused rounds; because all three spellings count as one name, the unknown name reaches
    // its limit in the same round as the nurse.
    for (int attempt = 1; attempt < Authenticator::MaxFailedLogins; ++attempt) {
        both(attempt, u"guess"_s);
        QCOMPARE(known.outcome, Outcome::Refused);
    }
    // Attempt 0 picks "nobody" for the fifth, locking round.
    both(0, u"guess"_s);
    QCOMPARE(known.outcome, Outcome::Locked);
    // Both clocks show Start here, so the workstation's time gives the expected lock end.
    const QDateTime until = platform::Clock::now().toUTC().addSecs(Authenticator::LockMinutes * 60);
    QCOMPARE(known.lockedUntil, until);
    // The message shows the lock's end as a short local time.
    QVERIFY(authenticator.message(known).contains(
        QLocale().toString(until.toLocalTime().time(), QLocale::ShortFormat)));
    // Locked, even with the right password, and still after one verification each.
    both(1, nurse.password);
    QCOMPARE(known.outcome, Outcome::Locked);
    db::Connection otherWorkstation(testsupport::lastProfile());
    otherWorkstation.open();
    Authenticator elsewhere(otherWorkstation, station());
    // The unknown name's lock is also stored in the database, so another connection sees it
    // locked.
    QCOMPARE(elsewhere.logIn(u"nobody"_s, u"guess"_s).outcome, Outcome::Locked);

    testsupport::setClock(Start.addSecs(Authenticator::LockMinutes * 60 + 1));
    QCOMPARE(authenticator.logIn(u"nobody"_s, u"guess"_s).outcome, Outcome::Refused);
    QCOMPARE(authenticator.logIn(nurse.userName, nurse.password).outcome, Outcome::Accepted);
}

// A password typed into the user-name box reaches no table: the failed log-ins under a
// name that is no employee's are recorded and counted under its keyed hash, one for the
// name in any letter case.
void TestCurrentUser::unknownNameIsKeptOnlyAsItsKey()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    // Audit recording is turned on so failed log-ins are written to tbAuditEvent, which the owner
    // reads below.
    components::Session session;
    testsupport::auditOn(session);
    components::CurrentUser user(
        testsupport::freshDatabase(engine, testsupport::Content::Demo, testsupport::Role::Runtime),
        components::logInDialogs());
    user.setPasswordDeptCode(station());
    const QString typed = u"ward-demo-1"_s;
    // Two failed submissions in one window, the second upper-cased with a leading space, then the
    // window is closed so ShowMain returns.
    testsupport::whenModalOpens(this, [&](QWidget* dialog) {
        submit(dialog, typed, u"guess"_s);
        submit(dialog, u" "_s + typed.toUpper(), u"guess"_s);
        qobject_cast<components::LoginDialog*>(dialog)->close();
    });
    user.ShowMain();
    QVERIFY(!user.Connected());

    auto owner = testsupport::ownerConnection();
    const db::RecordSet events = owner->query(
        u"SELECT EmployeeCode, Detail FROM Station..tbAuditEvent WHERE Event = 'failed log-in'"_s);
    QCOMPARE(events.recordCount(), 2);
    QCOMPARE(events.text(1, u"EmployeeCode"), events.text(0, u"EmployeeCode"));
    QCOMPARE(events.text(0, u"EmployeeCode").size(), 33);
    const db::RecordSet failures =
        owner->query(u"SELECT UserName, FailedLogins FROM Build_File..tbLoginFailure"_s);
    // A single failure row counting 2 shows both spellings were counted as one name.
    QCOMPARE(failures.recordCount(), 1);
    QCOMPARE(failures.value(0, u"FailedLogins").toInt(), 2);
    QCOMPARE(u"?"_s + failures.text(0, u"UserName"), events.text(0, u"EmployeeCode"));
    // Neither the key nor the detail holds the typed text in any letter case.
    for (int row = 0; row < events.recordCount(); ++row)
        for (const QString& column : {u"EmployeeCode"_s, u"Detail"_s})
            QVERIFY2(!events.text(row, column).contains(typed, Qt::CaseInsensitive),
                     qPrintable(events.text(row, column)));
    QVERIFY(!failures.text(0, u"UserName").contains(typed, Qt::CaseInsensitive));
}

// The first unknown name costs no more than a known one: the decoy hash is made when the
// log-in starts, before the window takes a name.
void TestCurrentUser::decoyIsMadeBeforeTheLogInWindow()
{
    // The check must happen inside the window's steps: by the time ShowMain returns, the decoy has
    // been made anyway.
    components::CurrentUser user(testsupport::freshDatabase(db::Engine::SQLite), components::logInDialogs());
    bool madeBefore = false;
    testsupport::whenModalOpens(this, [&](QWidget* dialog) {
        madeBefore = Authenticator::prepared();
        qobject_cast<components::LoginDialog*>(dialog)->close();
    });
    // Fails if another log-in in the same process has already made the decoy.
    QVERIFY2(!Authenticator::prepared(), "runs before any other log-in of the suite");
    user.ShowMain();
    QVERIFY(madeBefore);
}

void TestCurrentUser::connectedOnlyAfterTheRightPassword()
{
    components::CurrentUser user(testsupport::freshDatabase(db::Engine::SQLite), components::logInDialogs());
    user.setPasswordDeptCode(station());
    const hospital::DemoLogin nurse = demoLogin(u"mreyes"_s);
    // Each flag starts at the value a failure would leave, so the checks also fail if the window's
    // steps never run.
    bool closedOnWrong = true;
    bool connectedBeforeRight = true;
    bool closedOnRight = false;
    testsupport::whenModalOpens(this, [&](QWidget* dialog) {
        closedOnWrong = submit(dialog, nurse.userName, u"not-it"_s);
        connectedBeforeRight = user.Connected();
        // The right password is typed into the same window that refused the wrong one.
        closedOnRight = submit(dialog, nurse.userName, nurse.password);
    });
    user.ShowMain();

    QVERIFY(!closedOnWrong);
    QVERIFY(!connectedBeforeRight);
    QVERIFY(closedOnRight);
    QVERIFY(user.Connected());
    QCOMPARE(user.EmployeeCode(), nurse.employeeCode);
    QCOMPARE(user.employeename(), nurse.name);
    QVERIFY(user.sqlconnection().isOpen());
    // Only the refusal of the wrong password was shown; the accepted log-in shows nothing.
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"The user name or password is not correct."_s);
}

// The component opens no window itself: the log-in and its refusals reach whoever it was
// given (the program's windows, or here a recording), so its logic links without the widgets.
void TestCurrentUser::asksOnlyThroughWhatItIsGiven()
{
    const hospital::DemoLogin nurse = demoLogin(u"mreyes"_s);
    QStringList seen;
    // Asking carries the callbacks. logIn receives an Attempt that returns whether a name and
    // password were accepted, plus the connection's description and an unused third string.
    components::CurrentUser::Asking asking;
    asking.logIn = [&](const components::CurrentUser::Attempt& attempt, const QString& where,
                       const QString&) {
        seen << u"log-in window: "_s + where;
        if (!attempt(nurse.userName, u"not-it"_s))
            attempt(nurse.userName, nurse.password);
    };
    asking.refuseAttempt = [&seen](const QString& text) { seen << u"refused: "_s + text; };
    components::CurrentUser user(testsupport::freshDatabase(db::Engine::SQLite), std::move(asking));
    user.setPasswordDeptCode(station());

    user.ShowMain();

    QVERIFY(user.Connected());
    QCOMPARE(user.EmployeeCode(), nurse.employeeCode);
    QCOMPARE(seen, (QStringList{u"log-in window: "_s +
                                    components::CurrentUser::describe(user.sqlconnection().profile()),
                                u"refused: The user name or password is not correct."_s}));
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

// Four ways to leave the window without a usable log-in; the last is an accepted password from the
// wrong department.
void TestCurrentUser::givingUpLeavesItUnconnected_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("window closed") << u"close"_s;
    QTest::newRow("other department") << u"department"_s;
}

void TestCurrentUser::givingUpLeavesItUnconnected()
{
    QFETCH(QString, how);
    components::CurrentUser user(testsupport::freshDatabase(db::Engine::SQLite), components::logInDialogs());
    user.setPasswordDeptCode(station());
    const hospital::DemoLogin nurse = demoLogin(u"mreyes"_s);
    const hospital::DemoLogin pharmacist = demoLogin(u"lgarcia"_s);
    bool driven = false;
    testsupport::whenModalOpens(this, [&](QWidget* dialog) {
        auto* login = qobject_cast<components::LoginDialog*>(dialog);
        QVERIFY(login);
        driven = true;
        // The right credentials are filled in first, so staying unconnected shows that giving up
        // did not submit them.
        login->txtUserName->setText(nurse.userName);
        login->txtPassword->setText(nurse.password);
        if (how == u"cancel")
            QTest::mouseClick(login->cmdCancel, Qt::LeftButton);
        else if (how == u"escape")
            QTest::keyClick(login->txtPassword, Qt::Key_Escape);
        else if (how == u"close")
            login->close();
        else
            submit(dialog, pharmacist.userName, pharmacist.password);
    });
    user.ShowMain();
    QVERIFY(driven);
    QVERIFY(!user.Connected());
    QVERIFY(user.EmployeeCode().isEmpty());
}

// The log-in's first connection meets a server that takes the connection and never answers: the
// window waits behind the wait window, not frozen, until the server lets go.
void TestCurrentUser::serverThatDoesNotAnswerShowsTheWait_data()
{
    QTest::addColumn<bool>("answersAfterTheWait");
    QTest::newRow("goes away once the wait is shown") << true;
    // The calls' deadline (1 s here) ends the opening by itself.
    QTest::newRow("silent for good") << false;
}

void TestCurrentUser::serverThatDoesNotAnswerShowsTheWait()
{
    QFETCH(bool, answersAfterTheWait);
    // A one-second deadline for the window's calls, cleared again by the scope guard even when a
    // check fails.
    components::SessionSettings::write(components::WindowCall::DeadlineKey, u"1"_s);
    const auto noDeadline =
        qScopeGuard([] { components::SessionSettings::write(components::WindowCall::DeadlineKey, {}); });
    // A raw socket on the loopback address with port 0 lets the system pick a free port;
    // getsockname then reads it back.
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listening, reinterpret_cast<sockaddr*>(&address), length) == 0);
    QVERIFY(::listen(listening, 1) == 0);
    QVERIFY(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    std::atomic_bool letGo = false;
    std::atomic_bool silentToTheEnd = false;
    // Silent until the test has seen the wait, or, should the window's thread be held, a while.
    std::thread silentServer([listening, &letGo, &silentToTheEnd] {
        const int accepted = ::accept(listening, nullptr, nullptr);
        for (int i = 0; i < 200 && !letGo; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        silentToTheEnd = !letGo;
        ::close(accepted);
        ::close(listening);
    });
    // A PostgreSQL profile pointing at the silent port; nothing else in it matters because no
    // answer ever comes.
    db::Profile profile;
    profile.engine = db::Engine::PostgreSQL;
    profile.host = u"127.0.0.1"_s;
    profile.port = ntohs(address.sin_port);
    profile.user = u"nobody"_s;
    profile.database = u"ward"_s;
    const QString profileFile = m_dir.filePath(u"silent.conf"_s);
    writeFile(profileFile, "connection=" + profile.connectionString().toUtf8() + "\n", ownerReadWrite);

    struct CountedWait final : components::WindowCall::Wait
    {
        explicit CountedWait(std::atomic_bool* letGo) : m_letGo(letGo) {}
        void tick(std::chrono::milliseconds elapsed) override
        {
            if (m_letGo && elapsed >= std::chrono::milliseconds(300))
                *m_letGo = true;
        }
        std::atomic_bool* m_letGo;
    };
    int waits = 0;
    // Each call counts one wait window shown; the title and callback are ignored.
    components::WindowCall::setShowWait([&](const QString&, std::function<void()>) {
        ++waits;
        return std::make_unique<CountedWait>(answersAfterTheWait ? &letGo : nullptr);
    });
    const auto noWaits = qScopeGuard([] { components::WindowCall::setShowWait({}); });
    components::CurrentUser user(profileFile, components::logInDialogs());
    user.ShowMain();
    // Set after ShowMain returns so the server thread ends in both rows before join.
    letGo = true;
    silentServer.join();

    // The opening ended well before the server's 10-second wait ran out.
    QVERIFY2(!silentToTheEnd, "the opening waited until the server itself gave up");
    QCOMPARE(waits, 1);
    QVERIFY(!user.Connected());
    QCOMPARE(platform::MsgBox::takeShown().size(), 1); // it could not connect, and said so
}

void TestCurrentUser::passwordFileOpenToOthersIsRefused()
{
    // Only for lastProfile, which the profile file below points at.
    testsupport::freshDatabase(db::Engine::SQLite);
    const QString passwordFile = m_dir.filePath(u"open-password"_s);
    // The password file is readable by others; the component must refuse it before any window
    // opens.
    writeFile(passwordFile, "secret\n", ownerReadWrite | QFileDevice::ReadOther);
    const QString profileFile = m_dir.filePath(u"open.conf"_s);
    writeFile(profileFile,
              "connection=" + testsupport::lastProfile().connectionString().toUtf8() +
                  "\npassword-file=" + passwordFile.toUtf8() + "\n",
              ownerReadWrite);

    components::CurrentUser user(profileFile, components::logInDialogs());
    bool windowOpened = false;
    testsupport::whenModalOpens(this, [&windowOpened](QWidget*) { windowOpened = true; });
    user.ShowMain();
    QCoreApplication::processEvents(); // the watch ends here, not in a later test's window
    QVERIFY(!windowOpened);
    QVERIFY(!user.Connected());
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // The message advises chmod 600 without showing the file's contents.
    QVERIFY2(shown.first().text.contains(u"chmod 600"_s), qPrintable(shown.first().text));
    QVERIFY(!shown.first().text.contains(u"secret"_s));
}

void TestCurrentUser::passwordStaysOutOfTheTextForms_data()
{
    // A single PostgreSQL row, since only that engine reads a server password.
    testsupport::addPostgresRow();
}

void TestCurrentUser::passwordStaysOutOfTheTextForms()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    testsupport::freshDatabase(db::Engine::PostgreSQL); // the test server trusts local users
    const QString secret = u"s3cret-ward-key"_s;
    const QString passwordFile = m_dir.filePath(u"pg-password"_s);
    writeFile(passwordFile, secret.toUtf8() + "\n", ownerReadWrite);
    const QString profileFile = m_dir.filePath(u"pg.conf"_s);
    writeFile(profileFile,
              "# the ward's server\nconnection=" + testsupport::lastProfile().connectionString().toUtf8() +
                  "\npassword-file=" + passwordFile.toUtf8() + "\n",
              ownerReadWrite);

    components::CurrentUser user(profileFile, components::logInDialogs());
    user.setPasswordDeptCode(station());
    const hospital::DemoLogin nurse = demoLogin(u"mreyes"_s);
    QString shownDatabase;
    testsupport::whenModalOpens(this, [&](QWidget* dialog) {
        // The connection text shown in the log-in window is read while the window is open.
        shownDatabase = dialog->findChild<QLabel*>(u"lblDatabase"_s)->text();
        submit(dialog, nurse.userName, nurse.password);
    });
    user.ShowMain();

    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).text));
    QVERIFY(user.Connected());
    // The server password comes from the password file, without its trailing newline, but appears
    // neither in the window's text nor in connectionstr.
    QCOMPARE(user.ServerPassword(), secret);
    QVERIFY(!shownDatabase.isEmpty());
    QVERIFY(!shownDatabase.contains(secret));
    QVERIFY(!user.connectionstr().contains(secret));
    QVERIFY(user.connectionstr().startsWith(u"postgres:"_s));
    QCOMPARE(user.Database(), testsupport::lastProfile().database);
}

void TestCurrentUser::profileFile()
{
    const QString missing = m_dir.filePath(u"no-such.conf"_s);
    // A missing profile file gives the built-in default profile.
    QCOMPARE(components::ProfileFile::read(missing).connectionString(),
             db::Profile::defaultProfile().connectionString());

    const QString file = m_dir.filePath(u"ward.conf"_s);
    // Comment and blank lines are skipped, key=value lines are read, and a leading ~ in
    // password-file expands to the home directory.
    writeFile(
        file,
        "# shared server\n\nconnection=postgres:host=db.ward.local port=5433 dbname=hospital user=station\n"
        "password-file=~/ward-password\n",
        ownerReadWrite);
    const db::Profile profile = components::ProfileFile::read(file);
    QCOMPARE(profile.engine, db::Engine::PostgreSQL);
    QCOMPARE(profile.host, u"db.ward.local"_s);
    QCOMPARE(profile.port, 5433);
    QCOMPARE(profile.database, u"hospital"_s);
    QCOMPARE(profile.user, u"station"_s);
    QCOMPARE(profile.passwordFile, QDir::homePath() + u"/ward-password"_s);

    // A password written in the profile itself is refused with AppError.
    writeFile(file, "connection=sqlite:/data\npassword=hunter2\n", ownerReadWrite);
    QVERIFY_THROWS_EXCEPTION(platform::AppError, components::ProfileFile::read(file));
}

void TestCurrentUser::settingsOverrideTheBuiltInValuesButNotTheDepartment()
{
    // User-scope INI settings go under the temporary directory, so the real user's settings are
    // neither read nor changed.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(u"settings"_s));
    // A station policy file that does not exist, so only built-in values and user settings remain.
    components::SessionSettings::setStationPolicyFile(m_dir.filePath(u"no-station.ini"_s), ::getuid());
    QCOMPARE(components::SessionSettings::departmentCode(),
             QString::fromUtf16(components::DefaultDepartmentCode));
    QCOMPARE(components::SessionSettings::reportUserId(),
             QString::fromUtf16(components::DefaultReportUserId));
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"admission-record"_s,
                           u"admission-record"_s);
        settings.setValue(u"Station/DepartmentCode"_s, u"22"_s);
        settings.setValue(u"Reports/LogOnUser"_s, u"report_reader"_s);
    }
    // The department is the station policy's, never the user's.
    QCOMPARE(components::SessionSettings::departmentCode(),
             QString::fromUtf16(components::DefaultDepartmentCode));
    // The report user follows the user's setting, while the department code stays at its built-in
    // value.
    QCOMPARE(components::SessionSettings::reportUserId(), u"report_reader"_s);
}

// The generated moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCurrentUser)
#include "tst_currentuser.moc"
