/*
 * Checks how SessionSettings combines a station policy INI file with the user's own settings, and
 * that it refuses a policy file others could change. User-scope INI settings are redirected into a
 * temporary folder. Before each test the policy folder is rebuilt empty, the policy path is
 * registered with the current user as its required owner, and the three keys are cleared. Each
 * data row optionally writes a policy and user values, then reads department, idle lock minutes
 * and report user back.
 */
#include "components/SessionSettings.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using components::SessionSettings;

namespace {

// Owner read/write, group and others read only: the mode a root-owned policy file normally has.
constexpr auto RootOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// QVERIFY returns only from this helper on failure, so the caller keeps running after a failed
// open.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

// The station policy file stands in for /etc/admission-record/station.ini, owned by the
// test's user as the real one is by root.
class TestSessionSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void stationPolicyDecides_data();
    void stationPolicyDecides();
    void policyOthersMayChangeIsRefused_data();
    void policyOthersMayChangeIsRefused();

private:
    // Every test shares one policy path inside the temporary folder.
    QString policyPath() const { return m_dir.filePath(u"etc/station.ini"_s); }
    QTemporaryDir m_dir;
};

void TestSessionSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Points user-scope INI settings into the temporary folder, so writes never reach the real
    // user's settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(u"user"_s));
}

void TestSessionSettings::init()
{
    // Rebuilt for each test so a policy from an earlier row cannot leak into the next.
    QDir(m_dir.filePath(u"etc"_s)).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.filePath(u"etc"_s)));
    // Only the owner may enter or write the folder, matching the accepted case.
    QFile::setPermissions(m_dir.filePath(u"etc"_s), RootOnly | QFileDevice::ExeOwner);
    // The current user stands in as the required owner, so files the test writes pass the
    // ownership check.
    SessionSettings::setStationPolicyFile(policyPath(), ::getuid());
    // Writing an empty value for each key clears anything an earlier row stored.
    for (const auto key :
         {components::DepartmentCodeKey, components::IdleLockMinutesKey, components::ReportUserIdKey})
        SessionSettings::write(key, {});
}

void TestSessionSettings::stationPolicyDecides_data()
{
    QTest::addColumn<QByteArray>("policy"); // empty: no policy file
    QTest::addColumn<QStringList>("user");  // key=value in the user's own file
    QTest::addColumn<QString>("department");
    QTest::addColumn<int>("idleMinutes");
    QTest::addColumn<QString>("reportUser");
    const QByteArray ward =
        "[Station]\nDepartmentCode=22\nIdleLockMinutes=10\n[Reports]\nLogOnUser=ward_reports\n";
    // With no policy and no user values, the built-in defaults are department 14, a 5-minute lock
    // and report user sa.
    QTest::newRow("built-in values") << QByteArray() << QStringList() << u"14"_s << 5 << u"sa"_s;
    QTest::newRow("policy") << ward << QStringList() << u"22"_s << 10 << u"ward_reports"_s;
    // The user's department code is ignored with or without a policy; the policy or the default
    // wins.
    QTest::newRow("user names the pharmacy")
        << QByteArray() << QStringList{u"Station/DepartmentCode=31"_s} << u"14"_s << 5 << u"sa"_s;
    QTest::newRow("user names the pharmacy under a policy")
        << ward << QStringList{u"Station/DepartmentCode=31"_s} << u"22"_s << 10 << u"ward_reports"_s;
    // Users cannot turn the lock off or lengthen it: 0 falls back to 5, and 60 under a policy of
    // 10 stays 10.
    QTest::newRow("user switches the lock off")
        << QByteArray() << QStringList{u"Station/IdleLockMinutes=0"_s} << u"14"_s << 5 << u"sa"_s;
    QTest::newRow("user switches the policy's lock off")
        << ward << QStringList{u"Station/IdleLockMinutes=0"_s} << u"22"_s << 10 << u"ward_reports"_s;
    QTest::newRow("user asks for longer")
        << ward << QStringList{u"Station/IdleLockMinutes=60"_s} << u"22"_s << 10 << u"ward_reports"_s;
    // A shorter lock is accepted: 2 under a policy of 10 gives 2.
    QTest::newRow("user asks for shorter")
        << ward << QStringList{u"Station/IdleLockMinutes=2"_s} << u"22"_s << 2 << u"ward_reports"_s;
    // A policy of 0 means no lock, and a user value of 3 then applies.
    QTest::newRow("policy never locks")
        << QByteArray("[Station]\nIdleLockMinutes=0\n") << QStringList() << u"14"_s << 0 << u"sa"_s;
    QTest::newRow("policy never locks, user asks for 3")
        << QByteArray("[Station]\nIdleLockMinutes=0\n") << QStringList{u"Station/IdleLockMinutes=3"_s}
        << u"14"_s << 3 << u"sa"_s;
    // A non-numeric policy value falls back to the default 5.
    QTest::newRow("policy minutes not a number")
        << QByteArray("[Station]\nIdleLockMinutes=soon\n") << QStringList() << u"14"_s << 5 << u"sa"_s;
    // The report user is the one setting where the user's value overrides the policy.
    QTest::newRow("user names the report user")
        << ward << QStringList{u"Reports/LogOnUser=report_reader"_s} << u"22"_s << 10 << u"report_reader"_s;
}

void TestSessionSettings::stationPolicyDecides()
{
    QFETCH(QByteArray, policy);
    QFETCH(QStringList, user);
    QFETCH(QString, department);
    QFETCH(int, idleMinutes);
    QFETCH(QString, reportUser);
    // An empty policy cell means no file is written, leaving the freshly emptied folder.
    if (!policy.isEmpty()) {
        writeFile(policyPath(), policy);
        // Permissions are set after writing, to the mode a root-owned file would have.
        QFile::setPermissions(policyPath(), RootOnly);
    }
    for (const QString& setting : user)
        SessionSettings::write(setting.section(u'=', 0, 0), setting.section(u'=', 1));

    QCOMPARE(SessionSettings::departmentCode(), department);
    QCOMPARE(SessionSettings::idleLockMinutes(), idleMinutes);
    QCOMPARE(SessionSettings::reportUserId(), reportUser);
}

void TestSessionSettings::policyOthersMayChangeIsRefused_data()
{
    QTest::addColumn<QFileDevice::Permissions>("fileMode");
    QTest::addColumn<QFileDevice::Permissions>("folderMode");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<bool>("refused");
    // A folder everyone may enter but only the owner may write.
    const QFileDevice::Permissions folder =
        RootOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const uint me = ::getuid();
    QTest::newRow("root's alone") << QFileDevice::Permissions(RootOnly) << folder << me << false;
    QTest::newRow("group may write") << (RootOnly | QFileDevice::WriteGroup) << folder << me << true;
    QTest::newRow("anyone may write") << (RootOnly | QFileDevice::WriteOther) << folder << me << true;
    QTest::newRow("folder anyone may write")
        << QFileDevice::Permissions(RootOnly) << (folder | QFileDevice::WriteOther) << me << true;
    // The file belongs to the test user, but the required owner is one higher, so ownership does
    // not match.
    QTest::newRow("owned by a user") << QFileDevice::Permissions(RootOnly) << folder << me + 1 << true;
}

void TestSessionSettings::policyOthersMayChangeIsRefused()
{
    QFETCH(QFileDevice::Permissions, fileMode);
    QFETCH(QFileDevice::Permissions, folderMode);
    QFETCH(uint, owner);
    QFETCH(bool, refused);
    writeFile(policyPath(), "[Station]\nDepartmentCode=22\nIdleLockMinutes=10\n");
    QVERIFY(QFile::setPermissions(policyPath(), fileMode));
    // The parent folder's mode is set as well, since the check covers it too.
    QVERIFY(QFile::setPermissions(QFileInfo(policyPath()).absolutePath(), folderMode));
    SessionSettings::setStationPolicyFile(policyPath(), owner);

    // A refused policy shows up as AppError from the reading calls; an accepted one must return
    // the policy's values and belong to a row not marked refused.
    try {
        QCOMPARE(SessionSettings::departmentCode(), u"22"_s);
        QCOMPARE(SessionSettings::idleLockMinutes(), 10);
        QVERIFY(!refused);
    } catch (const platform::AppError& error) {
        QVERIFY2(refused, qPrintable(error.description()));
        // The message names the policy path with native separators and contains "does not start".
        QVERIFY(error.description().contains(QDir::toNativeSeparators(policyPath())));
        QVERIFY(error.description().contains(u"does not start"_s));
    }
}

QTEST_MAIN(TestSessionSettings)
#include "tst_sessionsettings.moc"
