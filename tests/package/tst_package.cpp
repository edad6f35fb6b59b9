/*
 * Builds the Debian package once by running the package script over the existing build tree, then
 * unpacks it with dpkg -x into a temporary root. Every other case depends on the .deb path and
 * that root, both set in initTestCase. The cases check the unpacked files, the package's control
 * fields, the unpacked programs run from a terminal, and a report rendered from the installed
 * report file. The test's own Session is made current first. cleanup() releases the report and
 * components after each case so the next one starts empty.
 */
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "platform/SystemDirs.h"
#include "reports/ReportAccess.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Run
{
    // -1 when the process did not exit normally, for instance when it crashed, was killed or never
    // started.
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess process;
    // An empty environment means the child inherits this process's own.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, arguments);
    // Waits up to 15 minutes. A process still running after that is killed.
    if (!process.waitForFinished(15 * 60 * 1000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestPackage final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void packageHoldsItsFiles_data();
    void packageHoldsItsFiles();
    void dependenciesIncludeLibrariesPluginsAndFont();
    void installedProgramsAnswer_data();
    void installedProgramsAnswer();
    void installedProgramFindsItsReportFiles();
    void reportRendersFromTheInstalledFiles();
    void stationPolicyIsAConffileOfTheBuiltInValues();

private:
    // Holds the package output, the unpacked root and the exported PDF, and removes them all when
    // the test ends.
    QTemporaryDir m_work;
    QString m_deb;
    QString m_root;
    components::Session m_session; // the test's own; its cases give it the components they need
};

void TestPackage::initTestCase()
{
    m_session.makeCurrent();
    QVERIFY(m_work.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"AR_PACKAGE_PREBUILT"_s, u"1"_s);
    env.insert(u"AR_BUILD_DIR"_s, QStringLiteral(AR_BUILD_DIR));
    const Run packaged =
        run(QStringLiteral(AR_SOURCE_DIR "/scripts/package.sh"), {m_work.filePath(u"out"_s)}, env);
    QVERIFY2(packaged.exitCode == 0, qPrintable(packaged.err));
    // The path of the .deb is taken as the last line the script printed.
    m_deb = packaged.out.trimmed().section(u'\n', -1);
    QCOMPARE(QFileInfo(m_deb).fileName(), u"admission-record_%1_amd64.deb"_s.arg(QStringLiteral(AR_VERSION)));
    m_root = m_work.filePath(u"root"_s);
    // dpkg -x extracts the package's files under m_root without installing anything.
    const Run unpacked = run(u"dpkg"_s, {u"-x"_s, m_deb, m_root});
    QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.err));
}

void TestPackage::cleanup()
{
    reports::objReport.reset();
    components::ReleaseComponents();
}

void TestPackage::packageHoldsItsFiles_data()
{
    QTest::addColumn<QString>("path");
    // Paths are relative to the unpacked root, and each row is named by its path.
    const char* const paths[] = {
        "usr/bin/admission-record",
        "usr/bin/hospital-admin",
        "usr/share/admission-record/NewClaimForm3_Front.rpt",
        "usr/share/admission-record/Discharge Summary.rpt",
        "usr/share/admission-record/Wristband.rpt",
        "usr/share/admission-record/Patient Labels.rpt",
        "usr/share/applications/org.admissionrecord.AdmissionRecord.desktop",
        "usr/share/metainfo/org.admissionrecord.AdmissionRecord.metainfo.xml",
        "usr/share/icons/hicolor/scalable/apps/admission-record.svg",
        "usr/share/icons/hicolor/48x48/apps/admission-record.png",
        "usr/share/icons/hicolor/256x256/apps/admission-record.png",
        "usr/share/man/man1/admission-record.1.gz",
        "usr/share/man/man8/hospital-admin.8.gz",
        "usr/share/doc/admission-record/copyright",
        "usr/share/doc/admission-record/changelog.gz",
        "etc/admission-record/station.ini",
    };
    for (const char* path : paths)
        QTest::newRow(path) << QString::fromUtf8(path);
}

void TestPackage::packageHoldsItsFiles()
{
    QFETCH(QString, path);
    const QFileInfo file(QDir(m_root).filePath(path));
    // Must be a regular file with content, not a directory or an empty placeholder.
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
}

void TestPackage::dependenciesIncludeLibrariesPluginsAndFont()
{
    // Prints the package's Depends field.
    const Run field = run(u"dpkg-deb"_s, {u"--field"_s, m_deb, u"Depends"_s});
    QCOMPARE(field.exitCode, 0);
    // Computed from the programs' libraries, plus what is loaded at run time.
    for (const QString& package : {u"libqt6widgets6"_s, u"libqt6sql6 "_s, u"libsodium23"_s, u"libc6"_s,
                                   u"fonts-liberation"_s, u"libqt6sql6-sqlite"_s, u"libqt6sql6-psql"_s})
        QVERIFY2(field.out.contains(package), qPrintable(field.out));
}

void TestPackage::installedProgramsAnswer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    const QString version = QStringLiteral(AR_VERSION);
    // The --version rows expect the program name, a space and the version. The --help rows expect
    // text from the help.
    QTest::newRow("admission-record --version")
        << u"admission-record"_s << u"--version"_s << u"admission-record "_s + version;
    QTest::newRow("admission-record --help") << u"admission-record"_s << u"--help"_s << u"--version"_s;
    QTest::newRow("hospital-admin --version")
        << u"hospital-admin"_s << u"--version"_s << u"hospital-admin "_s + version;
    QTest::newRow("hospital-admin --help")
        << u"hospital-admin"_s << u"--help"_s << u"generate --admissions"_s;
}

void TestPackage::installedProgramsAnswer()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    // No display: both answer from a terminal.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    // Runs the unpacked program by its path, not one found on PATH.
    const Run answered = run(QDir(m_root).filePath(u"usr/bin/"_s + program), {option}, env);
    QCOMPARE(answered.exitCode, 0);
    QVERIFY2(answered.out.contains(expected), qPrintable(answered.out + answered.err));
}

void TestPackage::installedProgramFindsItsReportFiles()
{
    const QString bin = QDir(m_root).filePath(u"usr/bin"_s);
    // From the unpacked usr/bin, the data folder resolves to usr/share/admission-record beside it,
    // in cleaned form.
    QCOMPARE(platform::SystemDirs::dataDirectory(bin),
             QDir::cleanPath(QDir(m_root).filePath(u"usr/share/admission-record"_s)));
    // A build tree has no share folder beside it: the files are next to the program.
    const QString buildBin = QStringLiteral(AR_BUILD_DIR "/bin");
    QCOMPARE(platform::SystemDirs::dataDirectory(buildBin), buildBin);
    QVERIFY(QFileInfo::exists(buildBin + u"/NewClaimForm3_Front.rpt"_s));
}

void TestPackage::reportRendersFromTheInstalledFiles()
{
    const QString id = u"2612003"_s;
    // Logs in over the demo hospital and returns the last name of that admission. That name must
    // then appear in the PDF.
    const QString lastName = reporttest::logInOverDemoHospital(m_session, id);
    QVERIFY(!lastName.isEmpty());

    const QString folder = platform::SystemDirs::dataDirectory(QDir(m_root).filePath(u"usr/bin"_s));
    // Prepares the report from the installed report file rather than the build tree's copy.
    reports::PrepareReport(folder + u"/NewClaimForm3_Front.rpt"_s, {id});
    const QString pdf = m_work.filePath(u"record.pdf"_s);
    reports::objReport->exportPdf(pdf, QPageSize(QPageSize::A4));
    const QString text = reporttest::pdfText(pdf);
    QVERIFY2(text.contains(lastName), qPrintable(text));
}

// An upgrade keeps the administrator's station policy; as shipped it says what the program
// does without one.
void TestPackage::stationPolicyIsAConffileOfTheBuiltInValues()
{
    // The conffiles member must list exactly one path: the station policy.
    const Run conffiles = run(u"dpkg-deb"_s, {u"--info"_s, m_deb, u"conffiles"_s});
    QCOMPARE(conffiles.exitCode, 0);
    QCOMPARE(conffiles.out.trimmed(), QString::fromUtf16(components::StationPolicyPath));
    // mid(1) drops the leading '/' so the absolute path resolves under m_root.
    const QString policy = QDir(m_root).filePath(QString::fromUtf16(components::StationPolicyPath).mid(1));
    QVERIFY(QFileInfo(policy).isFile());
    // Neither the group nor others may have write permission on the shipped policy.
    QCOMPARE(QFileInfo(policy).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions{});
    // Loads the shipped file with its owner's id. Every value read must then equal the built-in
    // default.
    components::SessionSettings::setStationPolicyFile(policy, QFileInfo(policy).ownerId());
    QCOMPARE(components::SessionSettings::departmentCode(),
             QString::fromUtf16(components::DefaultDepartmentCode));
    QCOMPARE(components::SessionSettings::idleLockMinutes(), components::DefaultIdleLockMinutes);
    QCOMPARE(components::SessionSettings::reportUserId(),
             QString::fromUtf16(components::DefaultReportUserId));
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
