// Faults from outside the program: a full disk while saving, a data folder that cannot
// be written, a damaged database file, the database server going away under load.
#include "bench/stations/LoadIntegrity.h"
#include "bench/stations/StationLoad.h"
#include "components/CurrentUser.h"
#include "components/widgets/ComponentDialogs.h"
#include "db/Connection.h"
#include "hospital/Generator.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// True only when the program started and exited with code 0. QProcess::execute returns -2 when the
// program cannot be started and -1 when it crashes, so both count as failure.
bool run(const QString& program, const QStringList& args)
{
    return QProcess::execute(program, args) == 0;
}

// A small filesystem of its own, mounted for the test and removed afterwards.
class SmallDisk final
{
public:
    // Mounts a tmpfs of the given size in kilobytes over the temporary directory. A failed mount
    // is only recorded, so each caller checks mounted() and skips.
    explicit SmallDisk(int kilobytes)
    {
        m_mounted = run(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1k"_s.arg(kilobytes), u"tmpfs"_s,
                                     m_dir.path()});
    }
    // The lazy unmount (-l) detaches the mount even while a connection still has files open on it.
    // The destructor body runs before m_dir is destroyed, so the directory is unmounted before
    // QTemporaryDir removes it.
    ~SmallDisk()
    {
        if (m_mounted)
            run(u"umount"_s, {u"-l"_s, m_dir.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Remounts in place, so the copied files keep their contents but nothing on the mount can be
    // written.
    bool makeReadOnly() { return run(u"mount"_s, {u"-o"_s, u"remount,ro"_s, m_dir.path()}); }

private:
    // Constructed before the constructor body runs, so its path already exists when mount is
    // called.
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

void copyHospital(const QString& from, const QString& to)
{
    for (const QString& schema : db::Connection::sqliteSchemas()) {
        const QString file = db::Connection::sqliteFileName(schema);
        QVERIFY(QFile::copy(QDir(from).filePath(file), QDir(to).filePath(file)));
    }
}

// Hashes every regular file's name followed by its contents, in name order. Any change to a file's
// bytes, or a file added or removed, changes the result. A file that cannot be opened adds
// nothing.
QByteArray digestOf(const QString& dir)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            hash.addData(name.toUtf8() + f.readAll());
    }
    return hash.result();
}

// Writes until the filesystem refuses: what is left for the database is nothing.
void fillUp(const QString& path)
{
    // Writes 64 KiB blocks until a write comes back short or a flush fails. The filler file keeps
    // holding the space until it is removed.
    QFile filler(path);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
}

// The admission window's save: both procedures in one transaction.
void save(db::Connection& c, const QString& idNum, const QString& mark)
{
    // commit() is reached only when both procedures return. If either throws, the Transaction
    // leaves scope uncommitted, and diskFullWhileSaving then expects the connection to be out of
    // any transaction.
    db::Transaction transaction(c);
    c.executeNamed(u"UpdateVitalSigns", {idNum, u"120/80"_s, u"36.8"_s, u"78"_s, u"18"_s, u"N1001"_s, mark});
    QVariantList record{u"2612"_s, idNum};
    // Fourteen boxes of at least 2000 characters each put about 28 KB of text into each save. Once
    // the disk is full, that soon needs pages the filesystem cannot give.
    for (int box = 0; box < 14; ++box)
        record << mark + QString(2000, u'x');
    record << u"N1001"_s << mark << u"Conscious, coherent"_s;
    c.executeNamed(u"SaveAdmissionRecord", record);
    transaction.commit();
}

// Counts the vital-signs rows for one admission. Each save adds exactly one row, which is what the
// before+2 and kept+1 checks rely on.
int takings(db::Connection& c, const QString& idNum)
{
    return c.query(u"Select Marker from Station..tbNurseVitalSigns where IDNum = ?"_s, {idNum}).recordCount();
}

const QString demoAdmission = u"2612001"_s;

} // namespace

class TestFaults final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. Scripted boxes record their text instead of showing it, and
    // reset() drops earlier ones, so takeShown() sees only the current case's messages.
    void init()
    {
        platform::MsgBox::setScripted(true);
        platform::MsgBox::reset();
    }

    void busyDatabaseWaits();
    void diskFullWhileSaving();
    void unusableFilesAtLogIn_data();
    void unusableFilesAtLogIn();
    void serverGoneDuringLoad_data();
    void serverGoneDuringLoad();
};

void TestFaults::busyDatabaseWaits()
{
    // Another station (its own connection, as another process would have) is writing;
    // this station's save waits for it instead of telling the nurse the file is locked.
    auto writer = testsupport::freshDatabase(db::Engine::SQLite);
    // Read right after freshDatabase, so the second connection in the thread opens the same
    // database files.
    const db::Profile profile = testsupport::lastProfile();
    const int before = takings(*writer, demoAdmission);
    // The writer now holds an open write transaction with one update pending, so the other
    // connection's save cannot write yet.
    writer->beginTrans();
    writer->executeNamed(u"UpdateVitalSigns",
                         {demoAdmission, u"110/70"_s, u"36.5"_s, u"70"_s, u"16"_s, u"N1001"_s, u"first"_s});
    // Runs the save on its own thread and connection. It returns the error text if the save threw,
    // otherwise an empty string.
    auto saving = std::async(std::launch::async, [&profile] {
        db::Connection station(profile);
        station.open();
        try {
            save(station, demoAdmission, u"second"_s);
        } catch (const platform::AppError& error) {
            return error.description();
        }
        return QString();
    });
    // Keeps the lock for 1.5 s, so the threaded save must wait rather than finish first.
    QThread::msleep(1500);
    writer->commitTrans();
    QCOMPARE(saving.get(), QString());
    // Two more rows: the writer's "first" update and the station's "second" save.
    QCOMPARE(takings(*writer, demoAdmission), before + 2);
}

void TestFaults::diskFullWhileSaving()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a small filesystem for the data folder");
    testsupport::freshDatabase(db::Engine::SQLite);
    const QString demo = testsupport::lastProfile().sqliteDir;
    // Sums the sizes of the database files.
    qint64 used = 0;
    for (const QFileInfo& f : QDir(demo).entryInfoList(QDir::Files))
        used += f.size();
    // The disk is sized at the database size plus 2 MiB. For example, 10 MiB of files gives 10240
    // + 2048 = 12288 KiB: room for the copy plus some slack.
    SmallDisk disk(static_cast<int>(used / 1024) + 2048);
    if (!disk.mounted())
        QSKIP("this machine does not let root mount a tmpfs (a container without the right)");
    // The data folder and the filler sit on the same tmpfs, so the filler takes the space the
    // database would grow into.
    const QString data = QDir(disk.path()).filePath(u"data"_s);
    QVERIFY(QDir().mkpath(data));
    copyHospital(demo, data);

    db::Profile profile;
    profile.sqliteDir = data;
    db::Connection c(profile);
    c.open();
    const int before = takings(c, demoAdmission);
    const QString filler = QDir(disk.path()).filePath(u"filler"_s);
    // Filled only after the connection is open, so opening itself is not what fails.
    fillUp(filler);

    try {
        // If all 50 saves succeed, the loop falls through to QFAIL.
        for (int i = 0; i < 50; ++i) // the first saves may still fit in pages the files hold
            save(c, demoAdmission, u"full-%1"_s.arg(i));
        QFAIL("saving on a full disk did not fail");
    } catch (const platform::AppError& error) {
        QVERIFY2(error.description().contains(u"full"_s, Qt::CaseInsensitive),
                 qPrintable(error.description()));
        // The message must speak of the full disk without showing the statement text.
        QVERIFY2(!error.description().contains(u"INSERT"_s, Qt::CaseInsensitive),
                 qPrintable(error.description()));
    }
    QVERIFY(!c.inTransaction());
    const int kept = takings(c, demoAdmission);
    // Earlier saves may have committed before space ran out, so the count can only have stayed the
    // same or grown.
    QVERIFY(kept >= before);
    for (const QString& schema : db::Connection::sqliteSchemas())
        QCOMPARE(c.query(u"PRAGMA %1.integrity_check"_s.arg(schema)).text(0, u"integrity_check"), u"ok"_s);

    // Removing the filler frees the space, and one save must then succeed and add exactly one row.
    QVERIFY(QFile::remove(filler));
    save(c, demoAdmission, u"after"_s);
    QCOMPARE(takings(c, demoAdmission), kept + 1);
    c.close();
}

void TestFaults::unusableFilesAtLogIn_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");
    QTest::newRow("read-only data folder") << u"read-only"_s << u"station.db"_s;
    QTest::newRow("damaged station.db") << u"damaged"_s << u"station.db"_s;
}

void TestFaults::unusableFilesAtLogIn()
{
    QFETCH(QString, fault);
    QFETCH(QString, named);
    testsupport::freshDatabase(db::Engine::SQLite);
    const QString demo = testsupport::lastProfile().sqliteDir;
    // As root a folder's permissions do not stop writing; a read-only mount does.
    const bool root = geteuid() == 0;
    // Used only as root. Otherwise the plain temporary directory holds the data.
    std::unique_ptr<SmallDisk> disk;
    QTemporaryDir plain;
    if (root) {
        // 64 MiB is enough for the copied database files.
        disk = std::make_unique<SmallDisk>(64 * 1024);
        if (!disk->mounted())
            QSKIP("this machine does not let root mount a tmpfs (a container without the right)");
    }
    const QString data = root ? disk->path() : plain.path();
    copyHospital(demo, data);
    const QString station = QDir(data).filePath(u"station.db"_s);
    if (fault == u"damaged") {
        // A page header in the middle of the file, so the damage is structural.
        QFile f(station);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        // The middle of the file, rounded down to a page boundary. For example, a 40960-byte file
        // gives 40960 / 4096 = 10, halved to 5, times 4096 = 20480.
        const qint64 middle = f.size() / page / 2 * page;
        // A file shorter than two pages gives 0, leaving no middle page to damage.
        QVERIFY(middle > 0);
        f.seek(middle);
        // Overwrites eight bytes at the start of that page.
        f.write(QByteArray(8, '\x7f'));
        f.close();
    } else if (root) {
        QVERIFY(disk->makeReadOnly());
    } else {
        // The owner can list and open files but not create or change any in the folder.
        QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Taken after the fault is set up, so the check at the end proves log-in changed nothing.
    const QByteArray before = digestOf(data);

    db::Profile profile;
    profile.sqliteDir = data;
    // ShowMain attempts the log-in over this connection. The failure must come out as exactly one
    // message naming the full path of the unusable file.
    components::CurrentUser user(std::make_unique<db::Connection>(profile), components::logInDialogs());
    user.ShowMain();

    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.contains(QDir(data).filePath(named)), qPrintable(shown.first().text));
    QVERIFY(!user.Connected());
    QCOMPARE(digestOf(data), before);
    // Gives write permission back so QTemporaryDir can delete the folder.
    if (!root)
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestFaults::serverGoneDuringLoad_data()
{
    testsupport::addPostgresRow();
}

void TestFaults::serverGoneDuringLoad()
{
    // Skips the row unless a PostgreSQL server is available.
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    auto admin = testsupport::freshDatabase(db::Engine::PostgreSQL, testsupport::Content::Empty);
    hospital::Generator::generate(*admin, 3000);
    stations::LoadOptions options;
    options.profile = testsupport::lastProfile();
    options.seconds = 6;
    options.saveOneIn = 1;
    options.diagramOneIn = 1000;
    options.runId = u"T1"_s;
    // Four stations, each on its own thread with its index, all sharing one options object.
    constexpr int count = 4;
    std::vector<std::future<stations::StationResult>> running;
    for (int i = 0; i < count; ++i)
        running.push_back(
            std::async(std::launch::async, [&options, i] { return stations::runStation(options, i); }));
    // What a server restart does to a session in the middle of a save: it ends. Sessions are
    // ended while they hold a save's transaction open (a station between statements reconnects
    // without an error to show, which proves nothing here), a few times within three seconds;
    // the rest of the run is left for each station to save again.
    QThread::sleep(1);
    QElapsedTimer ending;
    ending.start();
    int ended = 0;
    // Polls every 2 ms until four sessions have been ended or three seconds have passed. The query
    // picks sessions on this database other than the admin's own whose transaction has been given
    // an xid, meaning it has written. recordCount counts how many sessions it targeted.
    while (ended < 4 && !ending.hasExpired(3000)) {
        ended += admin
                     ->query(u"SELECT pg_terminate_backend(pid) AS ended FROM pg_stat_activity "
                             u"WHERE datname = current_database() AND pid <> pg_backend_pid() "
                             u"AND xact_start IS NOT NULL AND backend_xid IS NOT NULL"_s)
                     .recordCount();
        QThread::msleep(2);
    }
    QVERIFY2(ended > 0, "no station was caught in the middle of a save");
    stations::StationResult all;
    for (auto& r : running)
        all.merge(r.get());

    QVERIFY2(!all.errors.isEmpty(), "the stations did not notice the server going away");
    // Each station saves again after its failure: it recovered by itself.
    for (int i = 0; i < count; ++i) {
        // The token prefix of one station's saves. Station 2 of run T1 gives "T1-002-".
        const QString mine = u"T1-%1-"_s.arg(i, 3, 10, QChar(u'0'));
        bool failed = false;
        bool savedAfter = false;
        for (const stations::SaveOutcome& s : std::as_const(all.saves)) {
            if (!s.token.startsWith(mine))
                continue;
            // failed becomes true at the station's first failed save. savedAfter only counts a
            // success seen after that point in the order of all.saves. A station with no failures
            // passes.
            failed = failed || !s.succeeded;
            savedAfter = savedAfter || (failed && s.succeeded);
        }
        QVERIFY2(!failed || savedAfter, qPrintable(u"station %1 did not recover"_s.arg(i)));
    }
    // Compares what the database holds for this run id with every save the stations reported.
    const stations::IntegrityReport report = stations::checkIntegrity(*admin, options.runId, all.saves);
    QVERIFY(report.savesSeen > 0);
    QVERIFY2(report.clean(), qPrintable(report.examples.join(u"; "_s)));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
