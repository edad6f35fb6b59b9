// The command lines of the two programs as a user types them, without a display: what they
// accept, what they refuse and how, and the manual pages that describe them.

#include "components/SessionSettings.h"
#include "platform/FailureLog.h"
#include "tests/support/ProgramRun.h"
#include "workstation/DraftStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a program as from a terminal: no display, no platform chosen for it.
testsupport::ProgramRun run(const QString& program, const QStringList& arguments)
{
    // Starts from the caller's environment and drops the display and platform variables, so the
    // program runs as from a terminal with no graphics.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    return testsupport::runProgram(program, arguments, env);
}

// A manual page's text as a reader sees it: roff's escaped dashes as dashes.
QString manualPage(const char* name)
{
    // AR_SOURCE_DIR is pasted in front as a literal, so the page comes from the source tree; a
    // file that cannot be opened gives an empty string, which each caller rejects.
    QFile file(QStringLiteral(AR_SOURCE_DIR "/packaging/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Turns roff's \- into - and its unbreakable space \~ into a plain space, so option names and
    // paths match as typed.
    return QString::fromUtf8(file.readAll()).replace(u"\\-"_s, u"-"_s).replace(u"\\~"_s, u" "_s);
}

QString underHome(const QString& path)
{
    // Every occurrence of the home directory becomes ~, as the manual writes paths:
    // /home/u/.local/state/x becomes ~/.local/state/x.
    return QDir::cleanPath(path).replace(QDir::homePath(), u"~"_s);
}

} // namespace

class TestCommandLine final : public QObject
{
    Q_OBJECT

private slots:
    void unknownOptionsEndWithAMessage_data();
    void unknownOptionsEndWithAMessage();
    void qtsOwnOptionsPassOn_data();
    void qtsOwnOptionsPassOn();
    void adminManualNamesEveryOption();
    void programManualNamesEverySettingAndFolder_data();
    void programManualNamesEverySettingAndFolder();
    void readmeStandbyIsNotLeftSynchronous();
};

void TestCommandLine::unknownOptionsEndWithAMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("long") << QStringList{u"--sqlite"_s, u"/tmp/x"_s}
                          << u"admission-record: Unknown option 'sqlite'."_s;
    QTest::newRow("single dash") << QStringList{u"-x"_s} << u"admission-record: Unknown option 'x'."_s;
    QTest::newRow("after a known one") << QStringList{u"-platform"_s, u"offscreen"_s, u"--debug"_s}
                                       << u"admission-record: Unknown option 'debug'."_s;
    QTest::newRow("an argument") << QStringList{u"2612005"_s}
                                 << u"admission-record: Unexpected argument '2612005'."_s;
    // The message carries no program-name prefix here, so only its own text is matched.
    QTest::newRow("a value missing") << QStringList{u"-platform"_s} << u"Missing value after '-platform'."_s;
}

void TestCommandLine::unknownOptionsEndWithAMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // ADMISSION_RECORD is the built program's path, fixed at build time.
    const testsupport::ProgramRun refused = run(QStringLiteral(ADMISSION_RECORD), arguments);
    // A refused command line exits with 2 and points the user to the program's --help.
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
    QVERIFY2(refused.err.contains(u"admission-record --help"_s), qPrintable(refused.err));
}

void TestCommandLine::qtsOwnOptionsPassOn_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Qt's own options must be left for Qt rather than reported as unknown; the version request
    // after them must then print and exit 0.
    QTest::newRow("-platform NAME") << QStringList{u"-platform"_s, u"offscreen"_s, u"--version"_s};
    QTest::newRow("--platform NAME") << QStringList{u"--platform"_s, u"offscreen"_s, u"--version"_s};
    QTest::newRow("-style=NAME") << QStringList{u"-style=fusion"_s, u"--version"_s};
    QTest::newRow("-reverse") << QStringList{u"-reverse"_s, u"-v"_s};
}

void TestCommandLine::qtsOwnOptionsPassOn()
{
    QFETCH(QStringList, arguments);
    const testsupport::ProgramRun answered = run(QStringLiteral(ADMISSION_RECORD), arguments);
    QVERIFY2(answered.exitCode == 0, qPrintable(answered.err));
    QVERIFY2(answered.out.startsWith(u"admission-record "_s), qPrintable(answered.out));
}

void TestCommandLine::adminManualNamesEveryOption()
{
    const testsupport::ProgramRun usage = run(QStringLiteral(HOSPITAL_ADMIN), {u"--help"_s});
    QCOMPARE(usage.exitCode, 0);
    const QString page = manualPage("hospital-admin.8.in");
    QVERIFY(!page.isEmpty());
    // Every --name in the usage text; removeDuplicates keeps each once.
    const QRegularExpression option(u"--[a-z][a-z-]*"_s);
    QStringList options;
    for (const QRegularExpressionMatch& match : option.globalMatch(usage.out))
        options << match.captured();
    options.removeDuplicates();
    // At least ten distinct options, so a usage text that shrank or printed nothing fails here
    // instead of passing with nothing checked.
    QVERIFY2(options.size() >= 10, qPrintable(usage.out));
    for (const QString& name : options)
        QVERIFY2(page.contains(QRegularExpression(u"^\\.B[IR]? (\"?[a-z-]+ )?"_s + name + u"\\b"_s,
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(name + u" is not described in hospital-admin(8)"_s));
    // Every command of the usage, as "  name" at the start of its line.
    const QRegularExpression command(u"^  ([a-z][a-z-]*)\\b"_s, QRegularExpression::MultilineOption);
    QStringList commands;
    for (const QRegularExpressionMatch& match : command.globalMatch(usage.out))
        commands << match.captured(1);
    // The list must hold grant-runtime, so a usage layout that no longer matches the two-space
    // pattern fails here instead of checking nothing.
    QVERIFY2(commands.contains(u"grant-runtime"_s), qPrintable(usage.out));
    for (const QString& name : commands)
        QVERIFY2(page.contains(QRegularExpression(u"^\\.B[IR]? \"?"_s + name + u"\\b"_s,
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(name + u" is not described in hospital-admin(8)"_s));
}

void TestCommandLine::programManualNamesEverySettingAndFolder_data()
{
    QTest::addColumn<QString>("text");
    // The settings of the user's settings file, as [Section] and Key.
    const QStringView keys[] = {
        components::DepartmentCodeKey, components::ReportUserIdKey, components::IdleLockMinutesKey,
        u"Vitals/DeltaTemperature",    u"Vitals/DeltaPulseRate",    u"Vitals/DeltaRespiratoryRate",
        u"Vitals/DeltaSystolic",       u"Vitals/DeltaO2Saturation", u"Vitals/DeltaMaxAgeHours"};
    // Each key gives two rows: Vitals/DeltaPulseRate gives "[Vitals]" and "DeltaPulseRate".
    for (const QStringView key : keys) {
        const QString name = key.toString();
        QTest::addRow("%s section", qPrintable(name)) << u'[' + name.section(u'/', 0, 0) + u']';
        QTest::addRow("%s", qPrintable(name)) << name.section(u'/', 1);
    }
    // Unset before the default folders are computed, so the expected paths do not depend on the
    // tester's own setting.
    qunsetenv("XDG_STATE_HOME");
    QTest::newRow("drafts folder") << underHome(workstation::DraftStore::defaultDirectory());
    QTest::newRow("failure log") << underHome(platform::FailureLog::path());
    // The manual must show both connection forms as they are written in the settings.
    QTest::newRow("connection to SQLite files") << u"connection=sqlite:"_s;
    QTest::newRow("connection through ODBC") << u"connection=odbc:"_s;
}

void TestCommandLine::programManualNamesEverySettingAndFolder()
{
    QFETCH(QString, text);
    const QString page = manualPage("admission-record.1.in");
    QVERIFY(!page.isEmpty());
    QVERIFY2(page.contains(text), qPrintable(text + u" is not in admission-record(1)"_s));
}

// A standby made by pg_basebackup inherits the primary's synchronous_standby_names; promoted
// with it, every commit waits for a standby that does not exist. The set-up clears it.
void TestCommandLine::readmeStandbyIsNotLeftSynchronous()
{
    // The README is read from the source tree; it must open for the order checks below.
    QFile file(QStringLiteral(AR_SOURCE_DIR "/README.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    const qsizetype copied = readme.indexOf(u"pg_basebackup -h db1 -D DATADIR"_s);
    // The position of the copy is where the next two searches are measured from.
    QVERIFY(copied > 0);
    const qsizetype cleared =
        readme.indexOf(u"echo \"synchronous_standby_names = ''\" >> DATADIR/postgresql.auto.conf"_s);
    // indexOf gives -1 for a missing line, so a README without the clearing line also fails here.
    QVERIFY2(cleared > copied,
             "the standby's copy of synchronous_standby_names is cleared after pg_basebackup");
    // The first promote after the copy must come after the clearing line.
    QVERIFY2(readme.indexOf(u"promote"_s, copied) > cleared, "and before the standby can be promoted");
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
