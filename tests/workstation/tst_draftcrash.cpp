// A nurse's typing survives the program being killed: the program runs as a child
// process, types, is killed with SIGKILL, starts again and restores the draft.

#include "tests/support/TestDatabase.h"
#include "workstation/DraftKey.h"
#include "workstation/DraftStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

class TestDraftCrash final : public QObject
{
    Q_OBJECT

private slots:
    void killedProgramOffersItsDraftAndRestoresItExactly();

private:
    // Gives each child process its own HOME and XDG folders inside the temporary directory, so
    // both runs find the same config and drafts and nothing touches the real profile; offscreen
    // lets the widgets run with no display.
    QProcessEnvironment environment(const QTemporaryDir& home) const;
};

QProcessEnvironment TestDraftCrash::environment(const QTemporaryDir& home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_STATE_HOME"_s, home.filePath(u"state"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

void TestDraftCrash::killedProgramOffersItsDraftAndRestoresItExactly()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A fresh SQLite database whose directory the child is pointed at through connection.conf
    // below.
    testsupport::freshDatabase(db::Engine::SQLite);
    const QString databaseDir = testsupport::lastProfile().sqliteDir;
    QVERIFY(QDir().mkpath(home.filePath(u"config/admission-record"_s)));
    {
        QFile profile(home.filePath(u"config/admission-record/connection.conf"_s));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        // The child reads this profile from XDG_CONFIG_HOME under its application name,
        // admission-record.
        profile.write("connection=sqlite:" + QFile::encodeName(databaseDir) + "\n");
    }

    // Exactly 20,000 characters of accented, CJK and symbol text; being over 200, the driver
    // pastes it instead of typing it.
    QString longText;
    for (int line = 0; longText.size() < 20000; ++line)
        longText += u"%1. Atención: paciente refiere dolor — 37,8 °C; 血压 120/80; ß Œ ✓\n"_s.arg(line);
    longText.truncate(20000);
    // Keys are widget object names that the driver looks up with findChild.
    const QJsonObject entries{{u"txtBriefHistory"_s, u"Ñandú: dolor torácico desde ayer, “agudo”"_s},
                              {u"txtRemarks"_s, longText},
                              {u"txtO2Sat"_s, u"97"_s},
                              // The further observations of the taking, a list's item by its code.
                              {u"txtPain"_s, u"7"_s},
                              {u"cboConsciousness"_s, u"V"_s}};
    const QString entriesFile = home.filePath(u"entries.json"_s);
    {
        QFile file(entriesFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(entries).toJson());
    }

    QProcess typing;
    typing.setProcessEnvironment(environment(home));
    // Only stderr is forwarded, so the child's stdout stays readable for the KEPT line.
    typing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    typing.start(QStringLiteral(DRAFT_DRIVER), {u"type"_s, entriesFile});
    QVERIFY(typing.waitForStarted());
    QByteArray said;
    // Up to 120 one-second waits for KEPT, which the driver prints once the draft exists on disk.
    for (int wait = 0; wait < 120 && !said.contains("KEPT"); ++wait)
        if (typing.waitForReadyRead(1000))
            said += typing.readAllStandardOutput();
    QVERIFY2(said.contains("KEPT"), said.constData());
    ::kill(static_cast<pid_t>(typing.processId()), SIGKILL);
    QVERIFY(typing.waitForFinished(10000));
    QCOMPARE(typing.exitStatus(), QProcess::CrashExit);

    // Sealed on disk: private, nothing of the entries readable, and its name says neither whose
    // nor which admission it is.
    const QString drafts = home.filePath(u"state/admission-record/drafts"_s);
    // The key is rebuilt from N1001's password and that employee's salt, giving the path where the
    // draft must be.
    const auto maria = std::make_shared<const workstation::DraftKey>(
        u"ward-demo-1"_s, workstation::DraftStore::salt(drafts, u"N1001"_s));
    const QString path = workstation::DraftStore(drafts, u"N1001"_s, maria).pathFor(u"2612005"_s);
    const QStringList names = QDir(drafts).entryList({u"*.draft"_s}, QDir::Files);
    // Exactly one draft file is on disk, and it is the one at that path.
    QCOMPARE(names, QStringList{QFileInfo(path).fileName()});
    QVERIFY2(!names[0].contains(u"N1001"_s) && !names[0].contains(u"2612005"_s), qPrintable(names[0]));
    QFile sealed(path);
    QVERIFY(sealed.open(QIODevice::ReadOnly));
    const QByteArray bytes = sealed.readAll();
    // Villanueva is the patient's surname that appears in the restore offer; neither it nor the
    // typed text may appear in the file's bytes.
    QVERIFY(!bytes.contains(u"Ñandú"_s.toUtf8()) && !bytes.contains("Villanueva"));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the owner may read or write the file.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    // Another nurse's key opens nothing.
    auto other = std::make_shared<const workstation::DraftKey>(
        u"ward-demo-2"_s, workstation::DraftStore::salt(drafts, u"N1002"_s));
    workstation::Draft stolen;
    // A key made from another employee's password and salt fails to read the draft.
    QVERIFY(!workstation::DraftStore(drafts, u"N1001"_s, other).read(path, stolen));

    QProcess restoring;
    restoring.setProcessEnvironment(environment(home));
    restoring.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString out = home.filePath(u"restored.json"_s);
    restoring.start(QStringLiteral(DRAFT_DRIVER), {u"restore"_s, entriesFile, out});
    QVERIFY(restoring.waitForFinished(120000));
    QCOMPARE(restoring.exitStatus(), QProcess::NormalExit);
    QCOMPARE(restoring.exitCode(), 0);

    QFile reportFile(out);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
    const QJsonArray shown = report.value(u"shown"_s).toArray();
    // The only message shown is the offer to restore the draft.
    QCOMPARE(shown.size(), 1);
    const QString offer = shown[0].toString();
    QVERIFY2(offer.startsWith(u"Unsaved entries for 2612005 (Villanueva, Roberto) from "_s) &&
                 offer.endsWith(u" were kept. Restore them?"_s),
             qPrintable(offer));
    QVERIFY(report.value(u"loaded"_s).toBool());
    QCOMPARE(report.value(u"admission"_s).toString(), u"2612005"_s);
    const QJsonObject restored = report.value(u"entries"_s).toObject();
    // Every entry, including the 20,000-character text and the list chosen by its code, comes back
    // exactly as it was typed.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        QCOMPARE(restored.value(it.key()).toString(), it.value().toString());
    QVERIFY(QFile::exists(path)); // restored, not saved: the draft stays until the nurse saves
}

// The test only starts processes and reads files, so it needs no GUI application of its own.
QTEST_GUILESS_MAIN(TestDraftCrash)
#include "tst_draftcrash.moc"
