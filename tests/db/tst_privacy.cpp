/*
 * Checks that patient data is closed to other local users and to the network. With new-file
 * privacy switched on, the SQLite folders and database files must be owner-only, and so must a
 * plain file the test writes itself. The admin tool must do the same under a 022 umask. A folder
 * opened to others must be logged once and left as it is. Remote PostgreSQL hosts must get
 * sslmode=verify-full, and a live TLS connection must succeed only with the server's own CA.
 * initTestCase points XDG_STATE_HOME into the temporary directory before any test runs.
 */
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/FailureLog.h"
#include "platform/SystemDirs.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// FolderMode is octal 0700 and FileMode 0600.
constexpr auto FolderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The bits a mode shows for group and others.
constexpr auto Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Keeps only the owner, group and other bits, dropping Qt's ReadUser/WriteUser/ExeUser bits, so
// the result compares directly with FolderMode or FileMode. For example, a 0755 folder yields
// FolderMode plus ReadGroup, ExeGroup, ReadOther and ExeOther.
QFileDevice::Permissions ownerAndOthers(const QString& path)
{
    return QFileInfo(path).permissions() & (FolderMode | Others);
}

int countIn(const QString& file, const QString& text)
{
    QFile log(file);
    // A log that cannot be opened counts as zero, so a test expecting one report fails instead of
    // throwing.
    return log.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(log.readAll()).count(text)) : 0;
}

} // namespace

// Patient data closed to the machine's other users (files and folders) and to the
// network (TLS with a verified certificate).
class TestPrivacy final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hospitalFilesAreTheUsersAlone();
    void hospitalAdminMakesItsFilesPrivate();
    void openFolderIsReportedOnce();
    void remoteServerMustShowAVerifiedCertificate_data();
    void remoteServerMustShowAVerifiedCertificate();
    void tlsConnectsOnlyWithTheHospitalsCa_data();
    void tlsConnectsOnlyWithTheHospitalsCa();

private:
    QTemporaryDir m_dir;
};

void TestPrivacy::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(u"state"_s)));
}

void TestPrivacy::hospitalFilesAreTheUsersAlone()
{
    // Must run before the connection opens, so that the folders and files open() creates fall
    // under it.
    platform::SystemDirs::keepNewFilesPrivate();
    db::Profile profile;
    profile.sqliteDir = m_dir.filePath(u"data/hospital"_s);
    db::Connection c(profile);
    c.open(db::Connection::Missing::Create);
    c.executeScript(u"CREATE TABLE Station.tbKept (id int);\n"_s);
    // The checks below run while c is still open; the test expects four -wal and four -shm files
    // next to the databases.
    c.execute(u"INSERT INTO Station..tbKept (id) VALUES (?)"_s, {1});

    // Both the intermediate "data" folder and the hospital folder inside it must be 0700.
    for (const QString& folder : {m_dir.filePath(u"data"_s), profile.sqliteDir})
        QCOMPARE(ownerAndOthers(folder), QFileDevice::Permissions(FolderMode));
    const QStringList files = QDir(profile.sqliteDir).entryList(QDir::Files);
    QVERIFY2(files.filter(u"-wal"_s).size() == 4 && files.filter(u"-shm"_s).size() == 4,
             qPrintable(files.join(u' ')));
    for (const QString& file : files)
        QVERIFY2(ownerAndOthers(QDir(profile.sqliteDir).filePath(file)) == FileMode, qPrintable(file));
    // Any other file the program writes, such as a PDF.
    QFile pdf(m_dir.filePath(u"data/Discharge Summary.pdf"_s));
    // Written with a plain QFile rather than the program's database code, so its 0600 mode can
    // only come from keepNewFilesPrivate.
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    QCOMPARE(ownerAndOthers(pdf.fileName()), QFileDevice::Permissions(FileMode));
}

void TestPrivacy::hospitalAdminMakesItsFilesPrivate()
{
    ::umask(S_IWGRP | S_IWOTH); // the usual 022: what the program must not rely on
    const QString data = m_dir.filePath(u"admin/hospital"_s);
    QProcess admin;
    // The child process inherits the 022 umask set above, so the admin tool must set the
    // owner-only modes itself.
    admin.start(QStringLiteral(HOSPITAL_ADMIN), {u"--sqlite"_s, data, u"init"_s});
    // Allows the tool up to 120 seconds; waitForFinished returns false on timeout.
    QVERIFY(admin.waitForFinished(120000));
    QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());

    for (const QString& folder : {m_dir.filePath(u"admin"_s), data})
        QCOMPARE(ownerAndOthers(folder), QFileDevice::Permissions(FolderMode));
    const QStringList files = QDir(data).entryList(QDir::Files);
    // Four databases are expected in the folder the tool creates.
    QCOMPARE(files.filter(u".db"_s).size(), 4);
    for (const QString& file : files)
        QVERIFY2(ownerAndOthers(QDir(data).filePath(file)) == FileMode, qPrintable(file));
}

void TestPrivacy::openFolderIsReportedOnce()
{
    // The first open creates the folder owner-only; it is then widened to 0755 so the later opens
    // find it open to others.
    const QString folder = m_dir.filePath(u"shared-data"_s);
    {
        db::Profile profile;
        profile.sqliteDir = folder;
        db::Connection(profile).open(db::Connection::Missing::Create);
    }
    QVERIFY(QFile::setPermissions(folder, FolderMode | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther));
    // Three opens, the first allowed to create and the others refusing a missing database; the
    // report must not repeat with each open.
    for (int run = 0; run < 3; ++run) {
        db::Profile profile;
        profile.sqliteDir = folder;
        db::Connection(profile).open(run == 0 ? db::Connection::Missing::Create
                                              : db::Connection::Missing::Refuse);
    }
    // The log persists across tests under the same state folder, so the count uses this folder's
    // unique path and the exact mode text.
    QCOMPARE(countIn(platform::FailureLog::path(), folder), 1);
    QCOMPARE(countIn(platform::FailureLog::path(), u"Mode 755"_s), 1);
    // Reported, not changed behind the administrator's back.
    QVERIFY(QFileInfo(folder).permissions() & QFileDevice::ReadOther);
}

void TestPrivacy::remoteServerMustShowAVerifiedCertificate_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("sslmode"); // empty: libpq's own default
    // Any remote host gets verify-full, as does a host list that includes one remote member and a
    // profile that names only a CA. A profile's own sslmode is kept, and loopback, socket or
    // hostless profiles add no sslmode at all.
    QTest::newRow("ward server") << u"host=db.ward.local dbname=hospital"_s << u"verify-full"_s;
    QTest::newRow("server by address") << u"host=10.1.2.3"_s << u"verify-full"_s;
    QTest::newRow("primary here, standby elsewhere")
        << u"host=localhost,db2.ward.local port=5432,5432"_s << u"verify-full"_s;
    QTest::newRow("profile says otherwise") << u"host=db.ward.local sslmode=require"_s << u"require"_s;
    QTest::newRow("profile names the CA")
        << u"host=db.ward.local sslrootcert=/etc/ssl/ca.crt"_s << u"verify-full"_s;
    QTest::newRow("localhost") << u"host=localhost"_s << QString();
    QTest::newRow("loopback") << u"host=127.0.0.1"_s << QString();
    QTest::newRow("loopback v6") << u"host=::1"_s << QString();
    QTest::newRow("socket folder") << u"host=/run/postgresql"_s << QString();
    QTest::newRow("no host") << u"dbname=hospital"_s << QString();
}

void TestPrivacy::remoteServerMustShowAVerifiedCertificate()
{
    QFETCH(QString, connection);
    QFETCH(QString, sslmode);
    const db::Profile profile = db::Profile::fromConnectionString(u"postgres:"_s + connection);
    const QStringList options = profile.pgConnectOptions().split(u' ', Qt::SkipEmptyParts);
    // Exactly one sslmode option is expected, or none where the column is empty.
    QCOMPARE(options.filter(u"sslmode="_s),
             sslmode.isEmpty() ? QStringList() : QStringList{u"sslmode="_s + sslmode});
    // Every option already in the profile's pgOptions must survive in the connect options.
    for (const QString& option : profile.pgOptions.split(u' ', Qt::SkipEmptyParts))
        QVERIFY(options.contains(option));
}

void TestPrivacy::tlsConnectsOnlyWithTheHospitalsCa_data()
{
    QTest::addColumn<QString>("ca"); // "right", "wrong" or "none"
    QTest::addColumn<bool>("connects");
    QTest::newRow("postgres, the server's CA") << u"right"_s << true;
    QTest::newRow("postgres, another CA") << u"wrong"_s << false;
    QTest::newRow("postgres, no CA at hand") << u"none"_s << false;
}

void TestPrivacy::tlsConnectsOnlyWithTheHospitalsCa()
{
    QFETCH(QString, ca);
    QFETCH(bool, connects);
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    // Without AR_PG_CA the test is skipped, unless AR_REQUIRE_PG demands the server, in which case
    // it fails.
    if (!qEnvironmentVariableIsSet("AR_PG_CA")) {
        if (qEnvironmentVariableIsSet("AR_REQUIRE_PG"))
            QFAIL("The test server's CA (AR_PG_CA, from scripts/pg-server.sh start) is not set");
        QSKIP("The PostgreSQL test server was not started by scripts/pg-server.sh: no CA (AR_PG_CA)");
    }
    QString rootCert = qEnvironmentVariable("AR_PG_CA");
    if (ca == u"wrong") {
        rootCert = m_dir.filePath(u"other-ca.crt"_s);
        QProcess openssl;
        // Makes a self-signed certificate with a fresh 2048-bit RSA key, valid for one day and
        // with an unencrypted key. It did not issue the server's certificate, so verification must
        // fail.
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                                     u"-days"_s, u"1"_s, u"-subj"_s, u"/CN=Another CA"_s, u"-keyout"_s,
                                     m_dir.filePath(u"other-ca.key"_s), u"-out"_s, rootCert});
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
    } else if (ca == u"none") {
        // This path is never created, so no root certificate can be loaded.
        rootCert = m_dir.filePath(u"no-such-ca.crt"_s);
    }
    // "localhost" names the server in its certificate; sslmode as a remote server gets it.
    db::Profile profile = db::Profile::fromConnectionString(
        u"postgres:host=localhost port=%1 user=ar dbname=postgres sslmode=verify-full sslrootcert=%2"_s.arg(
            qEnvironmentVariable("AR_PG_PORT"), rootCert));
    db::Connection c(profile);
    try {
        c.open();
        // Reaching this line in a row that should not connect fails the row.
        QVERIFY(connects);
        // pg_stat_ssl reports whether this backend's own session runs over TLS.
        QCOMPARE(
            c.query(u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s).value(0, u"ssl").toBool(),
            true);
    } catch (const platform::AppError& error) {
        // On failure the description must give the reason and name sslrootcert, the option the
        // user would change.
        QVERIFY2(!connects, qPrintable(error.details()));
        QVERIFY2(error.description().contains(u"certificate cannot be checked"_s),
                 qPrintable(error.description()));
        QVERIFY(error.description().contains(u"sslrootcert"_s));
    }
}

QTEST_MAIN(TestPrivacy)
#include "tst_privacy.moc"
