/*
 * Runs startup::Main end to end with a ComponentRegistry whose two factories build journal-keeping
 * components, so each test can read back the order of calls Main made, the arguments it passed and
 * the messages it showed through MsgBox::takeShown. The Journal's flags decide whether the log-in
 * connects, whether patient search connects and at which noted event a component call throws. init
 * gives every test a fresh journal, a unique single-instance key and a station policy path where
 * no file is written. Some tests swap in the built-in components, a real database or a station
 * policy file instead.
 */
#include "components/ComponentRegistry.h"
#include "components/ProfileFile.h"
#include "components/SessionSettings.h"
#include "components/widgets/BuiltInComponents.h"
#include "components/widgets/LoginDialog.h"
#include "db/Connection.h"
#include "hospital/DemoData.h"
#include "hospital/Schema.h"
#include "platform/AppError.h"
#include "platform/SingleInstance.h"
#include "platform/widgets/MsgBox.h"
#include "startup/modPublic.h"
#include "tests/components/ModalDriver.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the start did, in order, as the registered test components saw it.
struct Journal
{
    // Every noted event, in call order. The window callback in runMain appends "window" here
    // directly, so reaching the window can never throw.
    QStringList events;
    // Returned by JournalUser::Connected; false makes Main end as an abandoned log-in.
    bool loginSucceeds = true;
    // Returned by JournalSearch::InitConnection; false makes Main end before the window.
    bool searchConnects = true;
    QString throwAt; // an event name at which a component call fails
    // The two strings the last InitConnection call received.
    QStringList initArguments;

    // Appends before it compares, so a failing event is always the journal's last entry and its
    // error number is 5000 plus the count that includes it. For example, ShowMain is the fourth
    // event (create user, create search, PasswordDeptCode, ShowMain), which gives 5004, and
    // InitConnection is the sixth, which gives 5006.
    void note(const QString& event)
    {
        events << event;
        if (event == throwAt)
            throw platform::AppError(u"The component failed at %1."_s.arg(event), 5000 + int(events.size()));
    }
};

// Current user that records each call in the journal and owns its own fresh SQLite connection, so
// sqlconnection always has one to hand out.
class JournalUser final : public components::ICurrentUser
{
public:
    explicit JournalUser(Journal& journal)
        : m_journal(journal), m_connection(testsupport::freshDatabase(db::Engine::SQLite))
    {}

    void setPasswordDeptCode(const QString& code) override
    {
        m_journal.note(u"PasswordDeptCode=%1"_s.arg(code));
    }
    void ShowMain() override { m_journal.note(u"ShowMain"_s); }
    // Can note even though it is const, because m_journal is a reference and the Journal it refers
    // to is not const.
    bool Connected() const override
    {
        m_journal.note(u"Connected"_s);
        return m_journal.loginSucceeds;
    }
    db::Connection& sqlconnection() override { return *m_connection; }
    QString connectionstr() const override { return m_connection->profile().connectionString(); }
    QString EmployeeCode() const override { return u"N1001"_s; }
    QString employeename() const override { return u"Test Nurse"_s; }
    QString ServerName() const override { return {}; }
    QString Database() const override { return {}; }
    QString ServerPassword() const override { return {}; }

private:
    Journal& m_journal;
    std::unique_ptr<db::Connection> m_connection;
};

class JournalSearch final : public components::IPatientSearch
{
public:
    explicit JournalSearch(Journal& journal) : m_journal(journal) {}

    // Keeps both arguments for later checks, then answers with the journal's flag.
    bool InitConnection(const QString& connectionString, const QString& reserved) override
    {
        m_journal.note(u"InitConnection"_s);
        m_journal.initArguments = {connectionString, reserved};
        return m_journal.searchConnects;
    }
    // No admission ever validates here, and asking for one throws.
    bool ValidateAdmission(const QString&) override { return false; }
    components::IAdmission& Admission() override { throw platform::AppError(u"no admission"_s); }

private:
    Journal& m_journal;
};

// Answers the log-in window as the demo hospital's first nurse.
void logInAsDemoNurse(QWidget* dialog)
{
    // The dialog is handed over by testsupport::whenModalOpens. If it is not a LoginDialog,
    // QVERIFY fails the test and returns from this function before anything is typed.
    auto* login = qobject_cast<components::LoginDialog*>(dialog);
    QVERIFY(login);
    login->txtUserName->setText(u"N1001"_s);
    login->txtPassword->setText(u"ward-demo-1"_s);
    QTest::mouseClick(login->cmdOK, Qt::LeftButton);
}

} // namespace

class TestMain final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsInOrderAndShowsTheWindow();
    void secondStartIsRefused();
    void abandonedLogInEndsWithConnectionFailed();
    void firstStartWithoutDatabaseSaysTheChoices();
    void patientSearchWithoutDatabaseEndsSilently();
    void startUpFailureShowsNumberAndDescription_data();
    void startUpFailureShowsNumberAndDescription();
    void realComponentsStartASession();
    void policyOthersMayChangeStopsTheStart();
    void newFilesAreTheUsersAlone();

private:
    int runMain();
    void registerComponents();

    // Reset in init, so no flag or event carries over between tests.
    Journal m_journal;
    // Fresh for each test, so a lock held in one test cannot refuse the next. secondStartIsRefused
    // holds a SingleInstance under this same key on purpose.
    QString m_key;
    components::ComponentRegistry m_registry; // what Main creates the components from
    // Counts the runs of the window callback; a failed start must leave it at 0.
    int m_windowsShown = 0;
    // Lives for the whole test case and holds the config folder, the QSettings files and any
    // station policy file.
    QTemporaryDir m_settings;
};

void TestMain::initTestCase()
{
    // The log-in reads its connection profile from the user's config folder: a folder
    // of the test's own.
    qputenv("XDG_CONFIG_HOME", QDir(m_settings.path()).filePath(u"config"_s).toLocal8Bit());
    // No override from the developer's own settings file.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    // Message boxes stay scripted for the whole run; each test reads its messages back with
    // takeShown.
    platform::MsgBox::setScripted(true);
}

void TestMain::init()
{
    // The current user id is passed along with the path.
    components::SessionSettings::setStationPolicyFile(QDir(m_settings.path()).filePath(u"no-station.ini"_s),
                                                      ::getuid());
    // Clears events and throwAt and sets both connect flags back to true.
    m_journal = {};
    m_windowsShown = 0;
    // Gives the prefix followed by the first 12 hex characters of a new UUID.
    m_key = u"ar-main-test-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    platform::MsgBox::reset();
    // Restores the journal factories even when the previous test replaced m_registry with the
    // built-in components.
    registerComponents();
}

void TestMain::cleanup()
{
    m_registry.clear();
}

void TestMain::registerComponents()
{
    // Both factories note their creation before they build, so "create user" and "create search"
    // show the order of creation and where a missing registration stopped Main. They capture this,
    // which is why cleanup clears the registry.
    m_registry.clear();
    m_registry.add(QString::fromUtf16(components::CurrentUserProgId), [this] {
        m_journal.note(u"create user"_s);
        return std::make_unique<JournalUser>(m_journal);
    });
    m_registry.add(QString::fromUtf16(components::PatientSearchProgId), [this] {
        m_journal.note(u"create search"_s);
        return std::make_unique<JournalSearch>(m_journal);
    });
}

int TestMain::runMain()
{
    // The window callback checks what the window would find: the handed session is
    // Session::current, the shared objCurrentUser and objPatientSearch are the session's own
    // objects, and the connection carries Main's command timeout and client-side cursors. A
    // QCOMPARE failing here returns only from the lambda, but the test is still marked failed.
    return startup::Main(
        [this](components::Session& session) {
            ++m_windowsShown;
            m_journal.events << u"window"_s;
            // What the window finds when it opens: the session it is handed, under the shared names.
            QCOMPARE(components::Session::current(), &session);
            QVERIFY(startup::objCurrentUser);
            QCOMPARE(startup::objCurrentUser.get(), session.currentUser());
            QCOMPARE(startup::objPatientSearch.get(), session.patientSearch());
            QVERIFY(startup::objPatientSearch);
            QCOMPARE(startup::objCurrentUser->sqlconnection().commandTimeout(),
                     startup::CommandTimeoutSeconds);
            QCOMPARE(startup::objCurrentUser->sqlconnection().cursorLocation(), startup::ClientSideCursors);
        },
        m_key, m_registry);
}

void TestMain::startsInOrderAndShowsTheWindow()
{
    // The expected order is both creations, the department code, the log-in shown, the connection
    // checked, the search initialised, and only then the window.
    QCOMPARE(runMain(), 0);
    const QString department = QString::fromUtf16(components::DefaultDepartmentCode);
    QCOMPARE(m_journal.events,
             (QStringList{u"create user"_s, u"create search"_s, u"PasswordDeptCode="_s + department,
                          u"ShowMain"_s, u"Connected"_s, u"InitConnection"_s, u"window"_s}));
    QCOMPARE(m_windowsShown, 1);
    // The search received a sqlite connection string and an empty second argument.
    QCOMPARE(m_journal.initArguments.size(), 2);
    QVERIFY(m_journal.initArguments.at(0).startsWith(u"sqlite:"_s));
    QCOMPARE(m_journal.initArguments.at(1), QString());
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
    // Released when the window has gone, before the program ends.
    QVERIFY(!startup::objCurrentUser);
    QVERIFY(!startup::objPatientSearch);
}

void TestMain::secondStartIsRefused()
{
    // Holding the key here makes Main find another instance running, so it returns 1 before any
    // factory runs.
    platform::SingleInstance running(m_key);
    QVERIFY(!running.anotherIsRunning());

    QCOMPARE(runMain(), 1);
    QVERIFY(m_journal.events.isEmpty()); // no component created
    QCOMPARE(m_windowsShown, 0);
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Program is already Loaded!"_s);
    QCOMPARE(shown.first().title, platform::MsgBox::applicationTitle());
    QCOMPARE(shown.first().buttons, platform::Buttons::Ok);
}

void TestMain::abandonedLogInEndsWithConnectionFailed()
{
    // The log-in reports that it is not connected, so Main stops before InitConnection and shows a
    // single "Connection Failed" box.
    m_journal.loginSucceeds = false;
    QCOMPARE(runMain(), 1);
    QCOMPARE(m_windowsShown, 0);
    QVERIFY(!m_journal.events.contains(u"InitConnection"_s));
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Connection Failed"_s);
    QCOMPARE(shown.first().title, platform::MsgBox::applicationTitle());
    QCOMPARE(shown.first().buttons, platform::Buttons::Ok);
}

// The installed program started for the first time: no profile, no database files. One
// message says how to get a database; following its demo way leads to a log-in.
void TestMain::firstStartWithoutDatabaseSaysTheChoices()
{
    // An empty data folder for this test, so the default database location holds nothing.
    const QTemporaryDir data;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    // Puts the variable back as it was: unset if it was unset before (a null QByteArray),
    // otherwise its old value, even if that value was empty.
    const auto restore = qScopeGuard([&dataHome] {
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
    });
    // With no profile file, no connection is configured.
    const QString profileFile = components::ProfileFile::defaultPath();
    QFile::remove(profileFile);
    // The real components, because the message under test comes from them and not from the
    // journal.
    m_registry = components::builtInComponents();
    // The station's department, as its policy file names it.
    const QString policy = QDir(m_settings.path()).filePath(u"station.ini"_s);
    QFile file(policy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Department 21, which the expected add-user hint must end with.
    file.write("[Station]\nDepartmentCode=21\n");
    file.close();
    const auto removed = qScopeGuard([&policy] { QFile::remove(policy); });
    components::SessionSettings::setStationPolicyFile(policy, ::getuid());

    // The window callback fails the test if Main ever gets that far.
    QCOMPARE(
        startup::Main([](components::Session&) { QFAIL("no window without a database"); }, m_key, m_registry),
        1);
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1); // not followed by "Connection Failed"
    const QString& text = shown.first().text;
    // The one message must name every way to a database: the demo command, the profile path with
    // native separators, a postgres connection line, init, and add-user with the station's
    // department.
    for (const QString& choice :
         {u"hospital-admin demo"_s, QDir::toNativeSeparators(profileFile), u"connection=postgres:host="_s,
          u"hospital-admin init"_s, u"hospital-admin add-user CODE USER LAST FIRST 21"_s})
        QVERIFY2(text.contains(choice), qPrintable(choice + u" is not in: "_s + text));
    QVERIFY2(!text.contains(u"cannot be reached"_s), qPrintable(text));
    // The refused start must not leave a partly made database in the data folder.
    QVERIFY(QDir(data.path()).isEmpty()); // no database half made

    // The demo hospital, as hospital-admin demo makes it: the next start logs a demo nurse in
    // (at a station of the demo's department).
    QFile::remove(policy);
    {
        // Builds the demo hospital at the default profile's location under the temporary data
        // folder. The block closes the connection before Main opens its own.
        db::Connection made(db::Profile::defaultProfile());
        made.open(db::Connection::Missing::Create);
        hospital::Schema::create(made);
        hospital::DemoData::seed(made);
    }
    // Answers the log-in dialog when it opens, as the demo nurse.
    testsupport::whenModalOpens(this, &logInAsDemoNurse);
    QString employee;
    QCOMPARE(startup::Main(
                 [&employee](components::Session&) { employee = startup::objCurrentUser->EmployeeCode(); },
                 m_key, m_registry),
             0);
    QCOMPARE(employee, u"N1001"_s);
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

void TestMain::patientSearchWithoutDatabaseEndsSilently()
{
    // Unlike a failed log-in, a search that cannot connect ends the start with exit code 1 and no
    // message at all.
    m_journal.searchConnects = false;
    QCOMPARE(runMain(), 1);
    QVERIFY(m_journal.events.contains(u"InitConnection"_s));
    QCOMPARE(m_windowsShown, 0);
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

void TestMain::startUpFailureShowsNumberAndDescription_data()
{
    // Each row gives the registration to remove, the event to throw at, the one message expected
    // and the journal's last event.
    QTest::addColumn<QString>("unregistered");
    QTest::addColumn<QString>("throwAt");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("lastEvent");
    const QString user = QString::fromUtf16(components::CurrentUserProgId);
    const QString search = QString::fromUtf16(components::PatientSearchProgId);
    // Nothing is created, so the journal stays empty; events.value(-1) then returns an empty
    // QString, which matches this row's empty last event.
    QTest::newRow("current user not registered")
        << user << QString() << u"Error 429: ActiveX component can't create object: %1"_s.arg(user)
        << QString();
    // The user is created first, then creating the search fails with error 429.
    QTest::newRow("patient search not registered")
        << search << QString() << u"Error 429: ActiveX component can't create object: %1"_s.arg(search)
        << u"create user"_s;
    // ShowMain is the fourth noted event, hence 5004.
    QTest::newRow("log-in fails") << QString() << u"ShowMain"_s
                                  << u"Error 5004: The component failed at ShowMain."_s << u"ShowMain"_s;
    // InitConnection is the sixth noted event, hence 5006.
    QTest::newRow("patient search fails")
        << QString() << u"InitConnection"_s << u"Error 5006: The component failed at InitConnection."_s
        << u"InitConnection"_s;
}

void TestMain::startUpFailureShowsNumberAndDescription()
{
    QFETCH(QString, unregistered);
    QFETCH(QString, throwAt);
    QFETCH(QString, expectedText);
    QFETCH(QString, lastEvent);
    // An empty name removes nothing, so those rows keep both registrations.
    if (!unregistered.isEmpty())
        m_registry.remove(unregistered);
    m_journal.throwAt = throwAt;

    QCOMPARE(runMain(), 1);
    QCOMPARE(m_windowsShown, 0);
    QCOMPARE(m_journal.events.value(m_journal.events.size() - 1), lastEvent);
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, expectedText);
    // The shared objects are released after a failed start as well.
    QVERIFY(!startup::objCurrentUser);
    QVERIFY(!startup::objPatientSearch);
}

void TestMain::realComponentsStartASession()
{
    // Creates a SQLite database, and the connection string of lastProfile() is then written into
    // the profile file as a connection= line.
    testsupport::freshDatabase(db::Engine::SQLite);
    const QString profileFile = components::ProfileFile::defaultPath();
    // The profile must lie under the test's own folder, set through XDG_CONFIG_HOME in
    // initTestCase, so the user's real profile is never overwritten.
    QVERIFY(profileFile.startsWith(m_settings.path()));
    QVERIFY(QDir().mkpath(QFileInfo(profileFile).path()));
    QFile profile(profileFile);
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write("connection=" + testsupport::lastProfile().connectionString().toUtf8() + "\n");
    profile.close();
    m_registry = components::builtInComponents();

    testsupport::whenModalOpens(this, &logInAsDemoNurse);
    QString employee;
    QString found;
    const int exitCode = startup::Main(
        [&](components::Session&) {
            employee = startup::objCurrentUser->EmployeeCode();
            // Goes through the real patient search; found stays empty if admission 2612001 does
            // not validate.
            if (startup::objPatientSearch->ValidateAdmission(u"2612001"_s))
                found = startup::objPatientSearch->Admission().IDNumber();
        },
        m_key, m_registry);
    QCOMPARE(exitCode, 0);
    QCOMPARE(employee, u"N1001"_s);
    QCOMPARE(found, u"2612001"_s);
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
}

// A station policy that a user could have changed is not used, and the program does not
// start: the log-in would otherwise admit whichever department that user wrote.
void TestMain::policyOthersMayChangeStopsTheStart()
{
    const QString policy = QDir(m_settings.path()).filePath(u"station.ini"_s);
    QFile file(policy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Station]\nDepartmentCode=31\n");
    file.close();
    // Mode 0664 makes the policy group-writable. Main must then return 1 before the log-in
    // appears, never pass department 31 on, and show one message that names the file and says the
    // program does not start.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::WriteGroup | QFileDevice::ReadOther));
    components::SessionSettings::setStationPolicyFile(policy, ::getuid());

    QCOMPARE(runMain(), 1);
    QVERIFY(!m_journal.events.contains(u"ShowMain"_s));
    QVERIFY(!m_journal.events.contains(u"PasswordDeptCode=31"_s));
    QCOMPARE(m_windowsShown, 0);
    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.contains(policy), qPrintable(shown.first().text));
    QVERIFY(shown.first().text.contains(u"does not start"_s));
}

void TestMain::newFilesAreTheUsersAlone()
{
    ::umask(S_IWGRP | S_IWOTH);
    QCOMPARE(runMain(), 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"new"_s);
    QVERIFY(QDir().mkdir(folder));
    QFile file(QDir(folder).filePath(u"record.pdf"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions{});
    QCOMPARE(file.permissions() & others, QFileDevice::Permissions{});
    QVERIFY(file.permissions() & QFileDevice::WriteOwner);
}

QTEST_MAIN(TestMain)
#include "tst_main.moc"
