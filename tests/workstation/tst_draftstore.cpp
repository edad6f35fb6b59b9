// Drafts on disk: sealed per nurse, written whole, kept aside when they cannot be read.

#include "platform/AppError.h"
#include "workstation/Draft.h"
#include "workstation/DraftKey.h"
#include "workstation/DraftStore.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using workstation::Draft;
using workstation::DraftKey;
using workstation::DraftStore;

namespace {

// Builds the one draft most cases write: accented, CJK and symbol text checks that entries survive
// encoding byte for byte. A 5000-byte image stands in the views map, and a revision of 3 with a
// second map of entries comes last. Both are what firstVersionBytes strips as basedOn and loaded.
// Each call builds an equal draft, so a freshly built one can be compared with what is read back.
Draft sampleDraft(const QString& admission = u"2612005"_s)
{
    QString longText;
    // Each appended line carries the current length as its number, so no two lines are alike; the
    // loop overshoots and the truncate below cuts the text to exactly 20000 characters.
    while (longText.size() < 20000)
        longText += u"Línea %1: dolor torácico, 37.8 °C — Ñandú ß 你好.\n"_s.arg(longText.size());
    longText.truncate(20000);
    // The byte at i is i*7 wrapped to 8 bits, so the image bytes vary and a reorder or a dropped
    // byte would change the comparison.
    QByteArray png(5000, '\0');
    for (qsizetype i = 0; i < png.size(); ++i)
        png[i] = static_cast<char>(i * 7);
    return {admission,
            u"Santos, Ana"_s,
            QDateTime(QDate(2026, 12, 12), QTime(14, 5, 7, 250), Qt::UTC),
            {{u"txtBriefHistory"_s, u"Ärztlicher Bericht: Schmerzen seit gestern"_s},
             {u"txtRemarks"_s, longText},
             {u"chkBP"_s, u"0"_s}},
            {{u"FrontBack"_s, png}},
            3,
            {{u"txtBriefHistory"_s, u"Bericht"_s}, {u"txtRemarks"_s, QString()}, {u"chkBP"_s, u"1"_s}}};
}

// A draft as the program kept it before its files were named by a keyed hash: named by code and
// admission, sealed with the password's key alone (crypto_secretbox), nothing bound to it.
void writeFirstForm(const QString& path, const QByteArray& plain, const QString& password,
                    const QByteArray& salt)
{
    // Derives the key with Argon2id at the interactive limits from the password's UTF-8 bytes.
    // crypto_pwhash reads crypto_pwhash_SALTBYTES bytes from the salt, so the salt passed must be
    // at least that long. A failed QVERIFY in this helper records the failure and returns from the
    // helper only.
    unsigned char key[crypto_secretbox_KEYBYTES];
    const QByteArray utf8 = password.toUtf8();
    QVERIFY(crypto_pwhash(key, sizeof key, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                          crypto_pwhash_ALG_ARGON2ID13) == 0);
    // Layout of the sealed part: the nonce first, then the MAC and ciphertext that
    // crypto_secretbox_easy writes, which together are MACBYTES longer than the plaintext.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce is placed at the front, so the reader can take it from the first
    // NONCEBYTES bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key);
    // The derived key is zeroed on the stack once it has been used to seal.
    sodium_memzero(key, sizeof key);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The fixed header followed by nonce and ciphertext is the whole old-form file; the rewrite
    // test checks that the new file no longer starts with this header.
    file.write("ARDRAFT1" + sealed);
}

// Turns a current draft into the first format by decoding its CBOR map, setting version to 1 and
// dropping the basedOn and loaded keys. A caller comparing against it must clear those two fields
// in its expected draft as well.
QByteArray firstVersionBytes(const Draft& draft)
{
    QCborMap first = QCborValue::fromCbor(draft.toBytes()).toMap();
    first.insert(u"version"_s, 1);
    first.remove(u"basedOn"_s);
    first.remove(u"loaded"_s);
    return first.toCborValue().toCbor();
}

// Returns only the permission bits, so 0600 and 0700 compare directly. A failed stat gives 0,
// which no expected mode matches, so a missing path fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

} // namespace

// The slots run in declaration order against one temporary folder, so files one case leaves behind
// are seen by the next. Each case removes its drafts, and some start by clearing aside/ of what
// earlier cases set there.
class TestDraftStore final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripIsExactAndPrivate();
    void anotherKeyCannotRead_data();
    void anotherKeyCannotRead();
    void damagedFileIsSetAsideUnchanged_data();
    void damagedFileIsSetAsideUnchanged();
    void namesFromTheDatabaseStayInTheFolder();
    void saltIsKeptPerNurse();
    void saltFileNamesNoNurse();
    void saltOfTheFirstFormIsRenamed();
    void draftsOfAnEarlierPasswordAreListed();
    void draftOfTheFirstFormatStillReads();
    void namesSayNeitherNurseNorAdmission();
    void movedDraftIsRefused_data();
    void movedDraftIsRefused();
    void draftOfTheFirstFormIsRewritten_data();
    void draftOfTheFirstFormIsRewritten();
    void failedRewriteNamesNeitherNurseNorAdmission_data();
    void failedRewriteNamesNeitherNurseNorAdmission();
    void wipedKeyKeepsNothingUntilDerivedAgain();

private:
    // Holds every file of the run; its folder is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // The N1001 key derived once in initTestCase and shared by every store that acts for her with
    // the first password.
    std::shared_ptr<const DraftKey> m_maria;
    QString drafts() const { return m_dir.filePath(u"drafts"_s); }
};

void TestDraftStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Later cases call DraftStore::salt for N1001 again and derive keys from it. They can open
    // m_maria's drafts only because the salt for a nurse comes back unchanged on each call.
    m_maria = std::make_shared<const DraftKey>(u"ward-demo-1"_s, DraftStore::salt(drafts(), u"N1001"_s));
}

void TestDraftStore::roundTripIsExactAndPrivate()
{
    const DraftStore store(drafts(), u"N1001"_s, m_maria);
    const Draft draft = sampleDraft();
    store.write(draft);
    // With two writes of the same admission, the list below must still hold one entry.
    store.write(draft); // a second write replaces the first

    const auto found = store.list();
    QCOMPARE(found.size(), 1);
    QVERIFY(found[0].readable);
    QCOMPARE(found[0].draft, draft);
    // The draft file must be owner-only, the folder owner-only, and no .tmp file may remain after
    // the two writes.
    QCOMPARE(modeOf(found[0].path), mode_t(0600));
    QCOMPARE(modeOf(drafts()), mode_t(0700));
    QCOMPARE(QDir(drafts()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());

    // Nothing of the entries is readable in the file.
    QFile file(found[0].path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The patient's name and the German entry text are searched for as raw bytes, so they must not
    // appear unsealed anywhere in the file.
    QVERIFY(!bytes.contains("Santos"));
    QVERIFY(!bytes.contains(u"Ärztlicher"_s.toUtf8()));

    // After remove, list returns nothing, so no other draft of N1001 may be left by an earlier
    // case.
    store.remove(draft.admission);
    QVERIFY(store.list().isEmpty());
}

void TestDraftStore::anotherKeyCannotRead_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("saltOf");
    QTest::newRow("another nurse") << u"ward-demo-2"_s << u"N1002"_s;
    // Same salt as N1001 but a different password, so only the password differs from m_maria's
    // key.
    QTest::newRow("another nurse with the same salt") << u"ward-demo-2"_s << u"N1001"_s;
    // Her own salt with a changed password: the key differs, so her earlier draft must not open.
    QTest::newRow("the password changed") << u"ward-demo-1 new"_s << u"N1001"_s;
}

void TestDraftStore::anotherKeyCannotRead()
{
    QFETCH(QString, password);
    QFETCH(QString, saltOf);
    const DraftStore mine(drafts(), u"N1001"_s, m_maria);
    mine.write(sampleDraft());
    auto other = std::make_shared<const DraftKey>(password, DraftStore::salt(drafts(), saltOf));
    const DraftStore theirs(drafts(), u"N1001"_s, other);
    Draft read;
    // A failed read must leave the output draft untouched, here with its entries still empty.
    QVERIFY(!theirs.read(mine.pathFor(u"2612005"_s), read));
    QVERIFY(read.entries.isEmpty());
    // A nurse lists only her own drafts.
    QVERIFY(DraftStore(drafts(), u"N1002"_s, other).list().isEmpty());
    mine.remove(u"2612005"_s);
}

void TestDraftStore::damagedFileIsSetAsideUnchanged_data()
{
    QTest::addColumn<int>("cutTo");  // -1: keep the length
    QTest::addColumn<int>("flipAt"); // -1: flip nothing; from the end when negative below -1
    // cutTo -2 halves the file, so a file of 30000 bytes keeps its first 15000.
    QTest::newRow("truncated to half") << -2 << -1;
    QTest::newRow("truncated to the header") << 8 << -1;
    QTest::newRow("empty") << 0 << -1;
    // flipAt -100 flips the lowest bit of the byte 100 from the end, inside the sealed entries.
    QTest::newRow("one byte of the entries altered") << -1 << -100;
    QTest::newRow("the nonce altered") << -1 << 10;
    // Flipping byte 0 alters the file's first byte, so it no longer starts as a draft.
    QTest::newRow("not a draft") << -1 << 0;
}

void TestDraftStore::damagedFileIsSetAsideUnchanged()
{
    QFETCH(int, cutTo);
    QFETCH(int, flipAt);
    const DraftStore store(drafts(), u"N1001"_s, m_maria);
    // A second, sound draft shows that one damaged file neither hides nor breaks the others in the
    // list.
    store.write(sampleDraft(u"2612007"_s));
    store.write(sampleDraft(u"2612009"_s));
    const QString path = store.pathFor(u"2612007"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (cutTo != -1)
        bytes.truncate(cutTo == -2 ? bytes.size() / 2 : cutTo);
    if (flipAt != -1) {
        // Negative offsets below -1 count from the end: with 30000 bytes and -100, at is 29900.
        const qsizetype at = flipAt < -1 ? bytes.size() + flipAt : flipAt;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    }
    // Truncating before writing makes the damaged bytes the whole content, even when they are
    // shorter than the file was.
    file.resize(0);
    file.write(bytes);
    file.close();

    const auto found = store.list();
    QCOMPARE(found.size(), 2);
    // The damaged draft is listed but unreadable, while the other one still reads.
    for (const auto& one : found)
        QCOMPARE(one.readable, one.path != path); // the sound one still reads

    // setAside must move the file into aside/ byte for byte and return its new path. The list then
    // holds only the sound draft.
    const QString aside = store.setAside(path);
    QVERIFY(!QFile::exists(path));
    QVERIFY(aside.startsWith(drafts() + u"/aside/"_s));
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    QCOMPARE(store.list().size(), 1);
    // The set-aside file stays in aside/ and is cleared by later cases before they count what is
    // there.
    store.remove(u"2612009"_s);
}

void TestDraftStore::namesFromTheDatabaseStayInTheFolder()
{
    // The nurse code and the admission both carry ../ parts, yet the file must land directly in
    // the drafts folder and read back as written.
    const DraftStore store(drafts(), u"../N1001"_s, m_maria);
    Draft draft = sampleDraft(u"../../2612005/x"_s);
    store.write(draft);
    const QString path = store.pathFor(draft.admission);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(drafts()).absolutePath());
    QCOMPARE(store.list().size(), 1);
    QCOMPARE(store.list()[0].draft, draft);
    store.remove(draft.admission);
    QVERIFY(!QFile::exists(path));
}

void TestDraftStore::saltIsKeptPerNurse()
{
    // The salt must have DraftKey::SaltBytes bytes, come back the same for N1003 and differ for
    // N1004. Earlier cases made more salt files, hence at least two, and all of them must be 0600.
    const QByteArray first = DraftStore::salt(drafts(), u"N1003"_s);
    QCOMPARE(first.size(), DraftKey::SaltBytes);
    QCOMPARE(DraftStore::salt(drafts(), u"N1003"_s), first);
    QVERIFY(DraftStore::salt(drafts(), u"N1004"_s) != first);
    const QStringList salts = QDir(drafts()).entryList({u"*.salt"_s}, QDir::Files);
    QVERIFY(salts.size() >= 2);
    for (const QString& name : salts)
        QCOMPARE(modeOf(drafts() + u'/' + name), mode_t(0600));
}

// The folder's listing does not show who uses the workstation.
void TestDraftStore::saltFileNamesNoNurse()
{
    // Every file directly in the drafts folder, including salts and drafts of earlier cases, is
    // checked so none carries a nurse code.
    DraftStore::salt(drafts(), u"N1007"_s);
    const QStringList names = QDir(drafts()).entryList(QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QVERIFY2(!name.contains(u"N100"_s), qPrintable(name));
}

// A salt kept under her code by an earlier version is hers still: her drafts sealed with it open.
void TestDraftStore::saltOfTheFirstFormIsRenamed()
{
    // A salt file named by the nurse's code is written by hand so that salt() meets it.
    const QString firstName = drafts() + u"/N1008.salt"_s;
    const QByteArray first = DraftKey::randomSalt();
    {
        QFile file(firstName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(first);
    }
    // A draft is sealed with a key from that salt before salt() is called, so it can only open if
    // salt() keeps those bytes.
    DraftStore(drafts(), u"N1008"_s, std::make_shared<const DraftKey>(u"ward-demo-8"_s, first))
        .write(sampleDraft());

    // salt() must return the same bytes and leave no file under the code's name; the second call
    // must find them under the new name.
    QCOMPARE(DraftStore::salt(drafts(), u"N1008"_s), first);
    QVERIFY(!QFile::exists(firstName));
    const QByteArray salt = DraftStore::salt(drafts(), u"N1008"_s);
    QCOMPARE(salt, first);
    const DraftStore store(drafts(), u"N1008"_s, std::make_shared<const DraftKey>(u"ward-demo-8"_s, salt));
    const auto found = store.list();
    QCOMPARE(found.size(), 1);
    QVERIFY(found[0].readable);
    QCOMPARE(found[0].draft, sampleDraft());
    store.remove(u"2612005"_s);
}

// Her password changed since she kept them: they cannot be opened with her new key, and are
// listed as such rather than left unseen; one she declined is forgotten like any other.
void TestDraftStore::draftsOfAnEarlierPasswordAreListed()
{
    // Clears aside/ so the later comparison sees only what this case puts there.
    QDir(drafts() + u"/aside"_s).removeRecursively(); // what earlier cases set aside
    const QByteArray salt = DraftStore::salt(drafts(), u"N1009"_s);
    const DraftStore before(drafts(), u"N1009"_s, std::make_shared<const DraftKey>(u"old-password"_s, salt));
    before.write(sampleDraft(u"2612005"_s));
    before.write(sampleDraft(u"2612009"_s));
    // The declined draft goes aside: it is not listed below and is removed by
    // forgetDeclinedBefore.
    before.decline(u"2612009"_s, QDate(2026, 12, 12));
    const DraftStore colleague(drafts(), u"N1001"_s, m_maria);
    // A colleague's draft of the same admission must not appear among N1009's drafts.
    colleague.write(sampleDraft(u"2612005"_s));

    const DraftStore after(drafts(), u"N1009"_s, std::make_shared<const DraftKey>(u"new-password"_s, salt));
    const auto found = after.list();
    // Only the kept draft of the old password is listed, flagged unreadable, at the path the old
    // store gives it.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].path, before.pathFor(u"2612005"_s));
    QVERIFY(!found[0].readable);
    after.setAside(found[0].path);
    QVERIFY(after.list().isEmpty());

    // Declined on the 12th and forgotten before the 13th, that draft goes. The unreadable draft
    // set aside keeps its file name and stays.
    after.forgetDeclinedBefore(QDate(2026, 12, 13));
    const QStringList aside = QDir(drafts() + u"/aside"_s).entryList(QDir::Files);
    QCOMPARE(aside, QStringList{QFileInfo(found[0].path).fileName()});
    colleague.remove(u"2612005"_s);
    QDir(drafts() + u"/aside"_s).removeRecursively();
}

// Kept by the program before drafts knew their revision: it reads, with the revision unknown.
void TestDraftStore::draftOfTheFirstFormatStillReads()
{
    // A version 1 map built by hand, with savedAt as an ISO 8601 string and no basedOn or loaded
    // key.
    QCborMap first;
    first.insert(u"version"_s, 1);
    first.insert(u"admission"_s, u"2612005"_s);
    first.insert(u"patient"_s, u"Santos, Ana"_s);
    first.insert(u"savedAt"_s, u"2026-12-12T14:05:07.250Z"_s);
    first.insert(u"entries"_s, QCborMap{{u"txtSkin"_s, u"warm"_s}});
    first.insert(u"views"_s, QCborMap{});
    Draft draft;
    QVERIFY(Draft::fromBytes(first.toCborValue().toCbor(), draft));
    QCOMPARE(draft.admission, u"2612005"_s);
    QCOMPARE(draft.entries, (QMap<QString, QString>{{u"txtSkin"_s, u"warm"_s}}));
    // A draft of the first format reads with no revision and no loaded entries.
    QVERIFY(!draft.basedOn);
    QVERIFY(draft.loaded.isEmpty());

    // A version above what the reader knows must fail instead of being read.
    first.insert(u"version"_s, 3); // a later program's: not read as if understood
    QVERIFY(!Draft::fromBytes(first.toCborValue().toCbor(), draft));
}

void TestDraftStore::namesSayNeitherNurseNorAdmission()
{
    QDir(drafts() + u"/aside"_s).removeRecursively(); // what earlier cases set aside
    const DraftStore store(drafts(), u"N1001"_s, m_maria);
    store.write(sampleDraft(u"2612005"_s));
    store.write(sampleDraft(u"2612009"_s));
    store.decline(u"2612009"_s, QDate(2026, 12, 12));
    QStringList names = QDir(drafts()).entryList({u"*.draft"_s}, QDir::Files);
    names += QDir(drafts() + u"/aside"_s).entryList(QDir::Files);
    // One draft in the folder and one declined in aside/ make two, so no .draft file from an
    // earlier case may remain.
    QCOMPARE(names.size(), 2);
    for (const QString& name : std::as_const(names))
        QVERIFY2(!name.contains(u"N1001"_s) && !name.contains(u"2612005"_s) && !name.contains(u"2612009"_s),
                 qPrintable(name));
    store.remove(u"2612005"_s);
    // Removing the kept draft and forgetting the declined one empties aside/.
    store.forgetDeclinedBefore(QDate(2026, 12, 13));
    QVERIFY(QDir(drafts() + u"/aside"_s).isEmpty());
}

void TestDraftStore::movedDraftIsRefused_data()
{
    QTest::addColumn<QString>("nurse");     // whose draft the copy is read as
    QTest::addColumn<QString>("admission"); // of which admission
    QTest::addColumn<QString>("named");     // the copy's file name; empty: the draft's of nurse and admission
    QTest::newRow("renamed to another admission") << u"N1001"_s << u"2612009"_s << QString();
    // Same key as N1001 but read as N1002's, so the refusal cannot rest on the key alone.
    QTest::newRow("another nurse's with the same key") << u"N1002"_s << u"2612005"_s << QString();
    // Copied under the first form's name: list must rename it to the new name for 2612009 and
    // still refuse it.
    QTest::newRow("renamed in the first form") << u"N1001"_s << u"2612009"_s << u"N1001@2612009.draft"_s;
}

void TestDraftStore::movedDraftIsRefused()
{
    QFETCH(QString, nurse);
    QFETCH(QString, admission);
    QFETCH(QString, named);
    const DraftStore mine(drafts(), u"N1001"_s, m_maria);
    mine.write(sampleDraft(u"2612005"_s));
    const DraftStore as(drafts(), nurse, m_maria);
    const QString copy = named.isEmpty() ? as.pathFor(admission) : drafts() + u'/' + named;
    QVERIFY(QFile::copy(mine.pathFor(u"2612005"_s), copy));

    const auto found = as.list();
    // The list may hold other drafts, such as the original, so the copy is found by its expected
    // path.
    const auto it = std::find_if(found.cbegin(), found.cend(), [&](const DraftStore::Found& one) {
        return one.path == as.pathFor(admission);
    });
    QVERIFY(it != found.cend());
    QVERIFY(!it->readable);
    Draft read;
    QVERIFY(!as.read(as.pathFor(admission), read));
    QVERIFY(read.entries.isEmpty());
    QVERIFY(mine.read(mine.pathFor(u"2612005"_s), read)); // the original still reads
    // The refused copy is set aside and aside/ is then cleared so later cases do not count it.
    as.setAside(as.pathFor(admission));
    mine.remove(u"2612005"_s);
    QDir(drafts() + u"/aside"_s).removeRecursively();
}

void TestDraftStore::draftOfTheFirstFormIsRewritten_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("declined");
    QTest::newRow("version 1") << 1 << false;
    QTest::newRow("version 2") << 2 << false;
    // A declined draft of the first form lives in aside/ with a suffix carrying the date it was
    // declined.
    QTest::newRow("version 2, declined today") << 2 << true;
}

// Restored once from the old file, then kept only under the new name and sealing.
void TestDraftStore::draftOfTheFirstFormIsRewritten()
{
    QFETCH(int, version);
    QFETCH(bool, declined);
    const DraftStore store(drafts(), u"N1001"_s, m_maria);
    Draft draft = sampleDraft(u"2612005"_s);
    // The first format has no basedOn or loaded, so the expected draft is cleared of them too.
    const QByteArray plain = version == 1 ? firstVersionBytes(draft) : draft.toBytes();
    if (version == 1) {
        draft.basedOn.reset();
        draft.loaded.clear();
    }
    const QString folder = declined ? drafts() + u"/aside"_s : drafts();
    QVERIFY(QDir().mkpath(folder));
    const QString oldName =
        declined ? u"N1001@2612005.draft.declined-2026-12-12"_s : u"N1001@2612005.draft"_s;
    // Sealed with the same password and N1001's salt as m_maria, so the store can open it.
    writeFirstForm(folder + u'/' + oldName, plain, u"ward-demo-1"_s, DraftStore::salt(drafts(), u"N1001"_s));

    const auto found = store.list();
    QVERIFY(!QFile::exists(folder + u'/' + oldName));
    // The new name is the store's name for the admission plus whatever followed the old stem. For
    // the declined row that is ".declined-2026-12-12"; for the others it is empty.
    const QString rewritten = folder + u'/' + QFileInfo(store.pathFor(u"2612005"_s)).fileName() +
                              oldName.mid(u"N1001@2612005.draft"_s.size());
    QFile file(rewritten);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The rewritten file must be sealed in the new form, not copied with the old header.
    QVERIFY(!file.readAll().startsWith("ARDRAFT1"));
    QCOMPARE(modeOf(rewritten), mode_t(0600));
    Draft read;
    QVERIFY(store.read(rewritten, read));
    QCOMPARE(read, draft);
    // A declined draft is rewritten but not listed.
    QCOMPARE(found.size(), declined ? 0 : 1);
    if (!declined) {
        QVERIFY(found[0].readable);
        QCOMPARE(found[0].draft, draft);
    }
    // A second list must find the same count, so nothing of the old form is read twice.
    QCOMPARE(store.list().size(), found.size()); // once: nothing of the old form is left
    QVERIFY(QFile::remove(rewritten));
}

void TestDraftStore::failedRewriteNamesNeitherNurseNorAdmission_data()
{
    QTest::addColumn<QString>("folder");
    // A name this long has no room for the new name's longer stem, so the rewrite fails.
    const QString tail = QString(200, u'x');
    QTest::addColumn<QString>("name");
    QTest::newRow("kept") << QString() << u"N1001@2612005.draft."_s + tail;
    // The set-aside row carries the declined suffix before the long tail, in aside/.
    QTest::newRow("set aside") << u"aside"_s << u"N1001@2612005.draft.declined-2026-12-12."_s + tail;
}

// The old name says whose draft of which admission it is: a failure to rewrite it names the folder.
void TestDraftStore::failedRewriteNamesNeitherNurseNorAdmission()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const QString path = QDir(QDir(drafts()).filePath(folder)).filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the old header followed by text that is not a valid seal.
        file.write("ARDRAFT1 damaged");
    }
    const DraftStore store(drafts(), u"N1001"_s, m_maria);
    // A critical message matching this text must be logged, or the test fails.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"File name too long"_s));
    QString failure;
    // If list does not throw, failure stays empty and the check that it names the folder fails.
    try {
        store.list();
    } catch (const platform::AppError& error) {
        failure = error.description() + error.details();
    }
    // The file is removed before the checks so no later case meets it.
    QVERIFY(QFile::remove(path));
    QVERIFY2(failure.contains(QDir::toNativeSeparators(drafts())), qPrintable(failure));
    QVERIFY2(!failure.contains(u"N1001"_s) && !failure.contains(u"2612005"_s), qPrintable(failure));
}

void TestDraftStore::wipedKeyKeepsNothingUntilDerivedAgain()
{
    const QByteArray salt = DraftStore::salt(drafts(), u"N1001"_s);
    // A non-const key, so the test can wipe and derive it while the store holds the same object.
    auto key = std::make_shared<DraftKey>(u"ward-demo-1"_s, salt);
    const DraftStore store(drafts(), u"N1001"_s, key);
    store.write(sampleDraft());
    const QString path = store.pathFor(u"2612005"_s);
    // After the wipe the store cannot read, and its write must throw AppError instead of writing
    // unsealed.
    key->wipe();
    QVERIFY(!key->isHeld());
    Draft read;
    QVERIFY(!store.read(path, read));
    QVERIFY_THROWS_EXCEPTION(platform::AppError, store.write(sampleDraft(u"2612009"_s)));
    // Deriving again in place lets the same store read, since it reaches the key through the
    // shared pointer.
    key->derive(u"ward-demo-1"_s, salt);
    QVERIFY(store.read(path, read));
    QCOMPARE(read, sampleDraft());
    store.remove(u"2612005"_s);
}

QTEST_GUILESS_MAIN(TestDraftStore)
#include "tst_draftstore.moc"
