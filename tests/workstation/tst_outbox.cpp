// Kept saves on disk: one sealed file each, hers alone, oldest first, set aside after a week.

#include "workstation/DraftKey.h"
#include "workstation/DraftStore.h"
#include "workstation/KeptSave.h"
#include "workstation/Outbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using workstation::DraftKey;
using workstation::DraftStore;
using workstation::KeptSave;
using workstation::Outbox;

namespace {

// A fixed instant with milliseconds; saves and file times are dated from it, so expiry does not
// depend on the clock.
const QDateTime Now(QDate(2026, 12, 13), QTime(10, 42, 5, 125), Qt::UTC);

// Each save gets a fresh id, so two samples differ even with equal times. takenAt is 30 seconds
// before keptAt: with minutesBefore 5, keptAt is Now less 300 s and takenAt Now less 330 s.
KeptSave sampleSave(const QString& employeeCode, int minutesBefore, KeptSave::Kind kind)
{
    KeptSave save;
    save.id = QUuid::createUuid();
    save.kind = kind;
    save.admission = u"2612005"_s;
    save.patient = u"Santos, Ana"_s;
    save.hospitalNumber = u"H-778812"_s;
    save.employeeCode = employeeCode;
    save.station = u"WARD3-PC"_s;
    save.basedOn = 4;
    save.takenAt = Now.addSecs(-60 * minutesBefore - 30);
    save.keptAt = Now.addSecs(-60 * minutesBefore);
    save.values = {{u"ADMDiagnosis"_s, u"Pneumonía adquirida en la comunidad"_s}, {u"BP"_s, u"120/80"_s}};
    save.rows = {{{u"sign"_s, u"Temperature"_s}, {u"value"_s, u"39.9"_s}}};
    save.images = {{u"FrontBack"_s, QByteArray(3000, '\x5a')}};
    return save;
}

// Returns only the permission bits, or 0 when stat fails.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Gathers every file under the folder, subfolders included, with each file name before its
// content, so one search covers both names and bytes.
QByteArray everyFileIn(const QString& directory)
{
    QByteArray all;
    QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += it.fileName().toUtf8() + file.readAll();
    }
    return all;
}

} // namespace

// init empties the outbox folder before each test function and each data row. The salts live in
// the temporary folder's root, so they and m_maria stay valid across cases.
class TestOutbox final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keptSaveRoundTripsWhole_data();
    void keptSaveRoundTripsWhole();
    void fileIsPrivateAndSaysNothingReadable();
    void listsHersOldestFirst();
    void anotherNurseNeitherListsNorReads_data();
    void anotherNurseNeitherListsNorReads();
    void renamedFileIsRefused();
    void aWeekOldGoesAsideNeverDeleted_data();
    void aWeekOldGoesAsideNeverDeleted();
    void earlierPasswordsSavesAreCountedAndTakenOver();
    void earlierPasswordsSavesGoAsideAfterAWeek();

private:
    // Reuses m_maria for N1001 with her password. Otherwise it derives a key from the given
    // password and the code's salt, so her code with another password gets her salt.
    Outbox outboxOf(const QString& employeeCode, const QString& password) const;
    QString folder() const { return m_dir.path() + u"/outbox"_s; }

    QTemporaryDir m_dir;
    // Derived from the salt kept in the temporary folder's root, not in the outbox folder that
    // init clears.
    std::shared_ptr<const DraftKey> m_maria;
};

void TestOutbox::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_maria = std::make_shared<const DraftKey>(u"ward-demo-1"_s, DraftStore::salt(m_dir.path(), u"N1001"_s));
}

void TestOutbox::init()
{
    QDir(folder()).removeRecursively();
}

Outbox TestOutbox::outboxOf(const QString& employeeCode, const QString& password) const
{
    if (employeeCode == u"N1001" && password == u"ward-demo-1")
        return Outbox(folder(), employeeCode, m_maria);
    return Outbox(folder(), employeeCode,
                  std::make_shared<const DraftKey>(password, DraftStore::salt(m_dir.path(), employeeCode)));
}

void TestOutbox::keptSaveRoundTripsWhole_data()
{
    // The kind goes through an int column and is cast back below.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("basedOnKnown");
    QTest::newRow("admission record") << int(KeptSave::Kind::AdmissionRecord) << true;
    QTest::newRow("history update") << int(KeptSave::Kind::HistoryUpdate) << true;
    QTest::newRow("diagram view, no revision known") << int(KeptSave::Kind::DiagramView) << false;
}

void TestOutbox::keptSaveRoundTripsWhole()
{
    QFETCH(int, kind);
    QFETCH(bool, basedOnKnown);
    KeptSave save = sampleSave(u"N1001"_s, 0, static_cast<KeptSave::Kind>(kind));
    // Without a revision, basedOn must come back empty, not zero.
    if (!basedOnKnown)
        save.basedOn.reset();
    const Outbox outbox = outboxOf(u"N1001"_s, u"ward-demo-1"_s);
    outbox.keep(save);
    const QList<KeptSave> listed = outbox.list();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first(), save);
    // Now carries 125 ms, so takenAt must keep its milliseconds.
    QCOMPARE(listed.first().takenAt, save.takenAt); // to the millisecond
    outbox.remove(save);
    QVERIFY(outbox.list().isEmpty());
}

void TestOutbox::fileIsPrivateAndSaysNothingReadable()
{
    const Outbox outbox = outboxOf(u"N1001"_s, u"ward-demo-1"_s);
    const KeptSave save = sampleSave(u"N1001"_s, 0, KeptSave::Kind::AdmissionRecord);
    outbox.keep(save);
    // The save file must be owner-only, the folder owner-only, and no .tmp file may remain.
    QCOMPARE(modeOf(outbox.pathFor(save)), mode_t(0600));
    QCOMPARE(modeOf(folder()), mode_t(0700));
    QCOMPARE(QDir(folder()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
    const QByteArray bytes = everyFileIn(folder());
    QVERIFY(!bytes.isEmpty());
    // Names, codes, the station, part of the hospital number, the diagnosis in UTF-8 and the
    // save's id must appear in no file name or content.
    for (const QByteArray& text :
         {QByteArray("Santos"), QByteArray("2612005"), QByteArray("N1001"), QByteArray("120/80"),
          QByteArray("778812"), QByteArray("WARD3"), u"Pneumonía"_s.toUtf8(),
          save.id.toString(QUuid::WithoutBraces).toLatin1()})
        QVERIFY2(!bytes.contains(text), text.constData());
}

void TestOutbox::listsHersOldestFirst()
{
    const Outbox outbox = outboxOf(u"N1001"_s, u"ward-demo-1"_s);
    const KeptSave newest = sampleSave(u"N1001"_s, 1, KeptSave::Kind::HistoryUpdate);
    const KeptSave oldest = sampleSave(u"N1001"_s, 30, KeptSave::Kind::AdmissionRecord);
    const KeptSave middle = sampleSave(u"N1001"_s, 5, KeptSave::Kind::DiagramView);
    // Kept newest first, yet list must return them by age, the 30-minute save first.
    for (const KeptSave& save : {newest, oldest, middle})
        outbox.keep(save);
    const QList<KeptSave> listed = outbox.list();
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed[0].id, oldest.id);
    QCOMPARE(listed[1].id, middle.id);
    QCOMPARE(listed[2].id, newest.id);
}

void TestOutbox::anotherNurseNeitherListsNorReads_data()
{
    QTest::addColumn<QString>("employeeCode");
    QTest::addColumn<QString>("password");
    // Another code and password, so both the salt and the key differ.
    QTest::newRow("another nurse") << u"N1002"_s << u"ward-demo-2"_s;
    QTest::newRow("her code with another password") << u"N1001"_s << u"ward-demo-2"_s;
}

void TestOutbox::anotherNurseNeitherListsNorReads()
{
    QFETCH(QString, employeeCode);
    QFETCH(QString, password);
    const Outbox maria = outboxOf(u"N1001"_s, u"ward-demo-1"_s);
    const KeptSave save = sampleSave(u"N1001"_s, 0, KeptSave::Kind::AdmissionRecord);
    maria.keep(save);
    const Outbox other = outboxOf(employeeCode, password);
    // The other outbox lists none of N1001's saves.
    QVERIFY(other.list().isEmpty());
    // Her file copied under a name of the other's opens for neither.
    const KeptSave theirs = sampleSave(employeeCode, 0, KeptSave::Kind::AdmissionRecord);
    // Keeping a save gives the other a real path, whose content is then replaced by N1001's file.
    other.keep(theirs);
    QVERIFY(QFile::remove(other.pathFor(theirs)));
    QVERIFY(QFile::copy(maria.pathFor(save), other.pathFor(theirs)));
    QVERIFY(other.list().isEmpty());
    // Her own save still lists once; in the second row the copy under her code is refused too.
    QCOMPARE(maria.list().size(), 1);
}

void TestOutbox::renamedFileIsRefused()
{
    const Outbox outbox = outboxOf(u"N1001"_s, u"ward-demo-1"_s);
    const KeptSave first = sampleSave(u"N1001"_s, 2, KeptSave::Kind::AdmissionRecord);
    const KeptSave second = sampleSave(u"N1001"_s, 1, KeptSave::Kind::HistoryUpdate);
    outbox.keep(first);
    outbox.keep(second);
    // The first save's file under the second's name: it must not be sent as the second.
    QVERIFY(QFile::remove(outbox.pathFor(second)));
    // The second save's file now holds the first's bytes; the list must hold only the first, once.
    QVERIFY(QFile::copy(outbox.pathFor(first), outbox.pathFor(second)));
    const QList<KeptSave> listed = outbox.list();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().id, first.id);
}

void TestOutbox::aWeekOldGoesAsideNeverDeleted_data()
{
    QTest::addColumn<int>("daysKept");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("kept today") << 0 << false;
    QTest::newRow("kept six days ago") << 6 << false;
    // Six days stays and eight goes; a week exactly is not tested.
    QTest::newRow("kept eight days ago") << 8 << true;
}

void TestOutbox::aWeekOldGoesAsideNeverDeleted()
{
    QFETCH(int, daysKept);
    QFETCH(bool, setAside);
    const Outbox outbox = outboxOf(u"N1001"_s, u"ward-demo-1"_s);
    KeptSave save = sampleSave(u"N1001"_s, 0, KeptSave::Kind::AdmissionRecord);
    save.keptAt = Now.addDays(-daysKept);
    outbox.keep(save);
    const KeptSave recent = sampleSave(u"N1001"_s, 1, KeptSave::Kind::HistoryUpdate);
    outbox.keep(recent);

    // Only the save older than a week is returned and moved into aside/, where its file stays.
    const QList<KeptSave> aside = outbox.setAsideExpired(Now);
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    QCOMPARE(outbox.list().size(), setAside ? 1 : 2);
    QCOMPARE(QDir(folder() + u"/aside"_s).entryList(QDir::Files).size(), setAside ? 1 : 0);
    if (setAside)
        QCOMPARE(aside.first().id, save.id);
}

// Her password changed: her saves sealed under the earlier key are counted, not listed; given that
// key, they are sealed again under the new one and the old files go. A colleague's are not hers.
void TestOutbox::earlierPasswordsSavesAreCountedAndTakenOver()
{
    // The keys file lives in the outbox folder, so init removes it before each case.
    const QString keys = folder() + u"/keys-of-N1001.keys"_s;
    const auto keyOf = [this](const QString& password) {
        return std::make_shared<const DraftKey>(password, DraftStore::salt(m_dir.path(), u"N1001"_s));
    };
    const Outbox before(folder(), u"N1001"_s, m_maria, keys);
    const KeptSave first = sampleSave(u"N1001"_s, 20, KeptSave::Kind::AdmissionRecord);
    const KeptSave second = sampleSave(u"N1001"_s, 10, KeptSave::Kind::HistoryUpdate);
    before.keep(first);
    before.keep(second);
    // A colleague's save, which must be neither counted nor taken over.
    outboxOf(u"N1002"_s, u"ward-demo-2"_s).keep(sampleSave(u"N1002"_s, 5, KeptSave::Kind::DiagramView));

    const Outbox after(folder(), u"N1001"_s, keyOf(u"ward-demo-1 changed"_s), keys);
    QVERIFY(after.list().isEmpty());
    // Under the changed password none of her saves list, but both are counted.
    QCOMPARE(after.sealedEarlier(), 2);
    // A key from a wrong password takes over nothing and leaves the count unchanged.
    QCOMPARE(after.takeOver(Outbox(folder(), u"N1001"_s, keyOf(u"not her password"_s))), 0);
    QCOMPARE(after.sealedEarlier(), 2);

    // With her earlier key both saves are sealed again, list oldest first and no longer count. The
    // old key now lists nothing, and the colleague's save stays.
    QCOMPARE(after.takeOver(Outbox(folder(), u"N1001"_s, keyOf(u"ward-demo-1"_s))), 2);
    QCOMPARE(after.list(), (QList<KeptSave>{first, second}));
    QCOMPARE(after.sealedEarlier(), 0);
    QVERIFY(before.list().isEmpty());
    QCOMPARE(outboxOf(u"N1002"_s, u"ward-demo-2"_s).list().size(), 1);
}

// Her present key cannot read when they were kept: their files' time tells, and only hers go.
void TestOutbox::earlierPasswordsSavesGoAsideAfterAWeek()
{
    const QString keys = folder() + u"/keys-of-N1001.keys"_s;
    const Outbox before(folder(), u"N1001"_s, m_maria, keys);
    const KeptSave old = sampleSave(u"N1001"_s, 20, KeptSave::Kind::AdmissionRecord);
    const KeptSave recent = sampleSave(u"N1001"_s, 10, KeptSave::Kind::HistoryUpdate);
    before.keep(old);
    before.keep(recent);
    const Outbox colleague = outboxOf(u"N1002"_s, u"ward-demo-2"_s);
    const KeptSave hers = sampleSave(u"N1002"_s, 5, KeptSave::Kind::DiagramView);
    colleague.keep(hers);
    // Backdates the file's modification time; it returns false if the file cannot be opened or its
    // time set.
    const auto age = [](const QString& path, int days) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(Now.addDays(-days), QFileDevice::FileModificationTime);
    };
    // One of hers past KeepDays, one within it, and the colleague's past it.
    QVERIFY(age(before.pathFor(old), Outbox::KeepDays + 1));
    QVERIFY(age(before.pathFor(recent), Outbox::KeepDays - 1));
    QVERIFY(age(colleague.pathFor(hers), Outbox::KeepDays + 1));

    const Outbox after(folder(), u"N1001"_s,
                       std::make_shared<const DraftKey>(u"ward-demo-1 changed"_s,
                                                        DraftStore::salt(m_dir.path(), u"N1001"_s)),
                       keys);
    // Only her save past KeepDays goes aside; the colleague's, though as old, stays.
    QCOMPARE(after.setAsideSealedEarlier(Now), 1);

    QCOMPARE(after.sealedEarlier(), 1);
    // Her earlier key still reads the recent save, so only the old file was moved.
    QCOMPARE(before.list(), QList<KeptSave>{recent});
    QCOMPARE(QDir(folder() + u"/aside"_s).entryList(QDir::Files).size(), 1);
    // The file set aside keeps its name in aside/.
    QVERIFY(QFile::exists(folder() + u"/aside/"_s + QFileInfo(before.pathFor(old)).fileName()));
    QCOMPARE(colleague.list().size(), 1);
}

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
