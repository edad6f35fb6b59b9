#include "workstation/DraftStore.h"

#include "platform/AppError.h"
#include "workstation/DraftKey.h"
#include "workstation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cctype>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// The first form was named by code and admission and sealed with nothing bound to it.
const QByteArray FirstMagic = QByteArrayLiteral("ARDRAFT1");
const QByteArray Magic = QByteArrayLiteral("ARDRAFT2");
const QString Suffix = u".draft"_s;
const QString DeclinedOn = u".declined-"_s; // and the date of the No
constexpr int TagLength = 16;               // hex digits of the name that say whose a draft is
const QString SaltSuffix = u".salt"_s;
const QString KeysSuffix = u".keys"_s; // the tags of the keys that sealed her drafts here
const QString NameKeyFile = u"names.key"_s;
constexpr int NameKeyBytes = 32;

// Employee codes and admission numbers come from the database: encoded, neither can
// name another folder or file, nor hide one behind a leading dot.
QString fileSafe(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part, {}, "."));
}

// The names hashed into a file name, apart so that no two pairs run together.
QByteArray joined(const QStringList& parts)
{
    return parts.join(QChar(u'\0')).toUtf8();
}

// The hashed part of a draft's file name, before its suffix and what setting aside added.
QString stemOf(const QString& path)
{
    return QFileInfo(path).fileName().section(u'.', 0, 0);
}

const QString Contents = u"unsaved entries"_s; // what the failures name

// A folder only the user may enter.
void makePrivateDir(const QString& directory)
{
    privatefiles::makeFolder(directory, Contents);
}

void writeAtomically(const QString& path, const QByteArray& data)
{
    privatefiles::writeAtomically(path, data, Contents);
}

// The key of the names of a nurse's files that are read before her own key exists (her salt,
// the tags of her keys): random, one per folder, so that a listing of the folder names no nurse.
QByteArray folderNameKey(const QString& directory)
{
    const QString path = directory + u'/' + NameKeyFile;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == NameKeyBytes)
            return key;
    }
    QByteArray key(NameKeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), NameKeyBytes / 4);
    writeAtomically(path, key);
    return key;
}

QString nurseFile(const QString& directory, const QString& employeeCode, const QString& suffix)
{
    const QByteArray name = QMessageAuthenticationCode::hash(
        joined({u"nurse"_s, employeeCode}), folderNameKey(directory), QCryptographicHash::Sha256);
    return directory + u'/' + QString::fromLatin1(name.toHex().left(32)) + suffix;
}

// A salt of the first form, named by her code, goes under its new name, so that the drafts
// sealed with it still open. One already there is hers of this form and stays.
void renameFirstSalt(const QString& directory, const QString& employeeCode, const QString& to)
{
    const QString from = directory + u'/' + fileSafe(employeeCode) + SaltSuffix;
    if (QFile::exists(from) && !QFile::exists(to) && !QFile::rename(from, to))
        throw platform::AppError(u"The salt of the unsaved entries in %1 could not be renamed."_s.arg(
            QDir::toNativeSeparators(directory)));
}

bool isTag(const QByteArray& line)
{
    return line.size() == TagLength && std::all_of(line.cbegin(), line.cend(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

} // namespace

QString DraftStore::defaultDirectory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + u"/.local/state"_s;
    return state + u"/admission-record/drafts"_s;
}

QByteArray DraftStore::salt(const QString& directory, const QString& employeeCode)
{
    makePrivateDir(directory);
    const QString path = nurseFile(directory, employeeCode, SaltSuffix);
    renameFirstSalt(directory, employeeCode, path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray salt = file.readAll();
        if (salt.size() == DraftKey::SaltBytes)
            return salt;
        // A damaged salt would make every later draft unreadable too: drafts sealed
        // with it are lost already, so a new one starts clean (old ones get set aside).
    }
    const QByteArray salt = DraftKey::randomSalt();
    writeAtomically(path, salt);
    return salt;
}

DraftStore::DraftStore(QString directory, QString employeeCode, std::shared_ptr<const DraftKey> key)
    : m_directory(std::move(directory)), m_employeeCode(std::move(employeeCode)), m_key(std::move(key))
{}

// The same for all of her drafts, so that she lists only hers without opening the others'.
QString DraftStore::nurseTag() const
{
    return m_key->name(joined({u"nurse"_s, m_employeeCode})).left(TagLength);
}

// Her present tag and those of her earlier keys.
QStringList DraftStore::tags() const
{
    QStringList all{nurseTag()};
    for (const QByteArray& tag : keptTags())
        if (!all.contains(QLatin1StringView(tag)))
            all.append(QString::fromLatin1(tag));
    return all;
}

QString DraftStore::stemFor(const QString& admission) const
{
    return nurseTag() + u'-' + m_key->name(joined({u"draft"_s, m_employeeCode, admission}));
}

// Her code, and the admission through its keyed hash: a file opens only under the name it was
// written to, and its admission is checked against that name once open.
QByteArray DraftStore::associatedData(const QString& stem) const
{
    return Magic + joined({m_employeeCode, stem});
}

// The tags of the keys that sealed her drafts in this folder. Her key changes with her password
// while her salt stays: drafts under an earlier tag are hers, and cannot be opened.
QList<QByteArray> DraftStore::keptTags() const
{
    QFile file(nurseFile(m_directory, m_employeeCode, KeysSuffix));
    QList<QByteArray> tags;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (isTag(line))
                tags.append(line);
    return tags;
}

void DraftStore::keepTag() const
{
    QList<QByteArray> tags = keptTags();
    const QByteArray tag = nurseTag().toLatin1();
    if (tags.contains(tag))
        return;
    tags.append(tag);
    writeAtomically(nurseFile(m_directory, m_employeeCode, KeysSuffix), tags.join('\n') + '\n');
}

void DraftStore::seal(const QString& path, const QByteArray& plain) const
{
    keepTag();
    writeAtomically(path, Magic + m_key->seal(plain, associatedData(stemOf(path))));
}

QString DraftStore::pathFor(const QString& admission) const
{
    return m_directory + u'/' + stemFor(admission) + Suffix;
}

void DraftStore::write(const Draft& draft) const
{
    makePrivateDir(m_directory);
    seal(pathFor(draft.admission), draft.toBytes());
}

void DraftStore::remove(const QString& admission) const
{
    const QString path = pathFor(admission);
    if (QFile::exists(path) && !QFile::remove(path))
        throw platform::AppError(u"The kept unsaved entries %1 could not be removed."_s.arg(path));
}

bool DraftStore::exists(const QString& admission) const
{
    return QFile::exists(pathFor(admission));
}

bool DraftStore::read(const QString& path, Draft& draft) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    const QString stem = stemOf(path);
    QByteArray plain;
    Draft opened;
    if (!data.startsWith(Magic) || !m_key->open(data.mid(Magic.size()), associatedData(stem), plain) ||
        !Draft::fromBytes(plain, opened) || stemFor(opened.admission) != stem)
        return false;
    draft = opened;
    return true;
}

// Her drafts and those set aside, in both folders, under the names of the present form.
void DraftStore::rewriteFirstForm() const
{
    const QString firstForm = fileSafe(m_employeeCode) + u"@*"_s + Suffix;
    for (const QString& directory : {m_directory, m_directory + u"/aside"_s})
        for (const QString& name : QDir(directory).entryList({firstForm, firstForm + u".*"_s}, QDir::Files))
            rewriteFirstForm(directory, name);
}

// A draft of the first form that reads is sealed again; one that does not keeps its bytes under
// the new name, so it is reported and set aside like any other. One whose new name is taken
// goes aside. A failure names the folder: the old name says whose draft of which admission it is.
void DraftStore::rewriteFirstForm(const QString& directory, const QString& name) const
{
    const QString head = name.section(u'.', 0, 0);
    const QString admission = QUrl::fromPercentEncoding(head.section(u'@', 1).toLatin1());
    const QString from = directory + u'/' + name;
    const QString to = directory + u'/' + stemFor(admission) + name.mid(head.size());
    const auto failure = [&directory](const QString& what) {
        return u"Unsaved entries kept in %1 by an earlier version could not be %2."_s.arg(
            QDir::toNativeSeparators(directory), what);
    };
    if (QFile::exists(to)) {
        moveAside(from, QFileInfo(to).fileName(), failure(u"set aside"_s));
        return;
    }
    QFile file(from);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QByteArray plain;
    Draft draft;
    if (data.startsWith(FirstMagic) && m_key->openFirstForm(data.mid(FirstMagic.size()), plain) &&
        Draft::fromBytes(plain, draft) && draft.admission == admission) {
        seal(to, plain);
        if (!QFile::remove(from))
            throw platform::AppError(failure(u"removed"_s));
    } else if (!QFile::rename(from, to)) {
        throw platform::AppError(failure(u"renamed"_s));
    }
}

QList<DraftStore::Found> DraftStore::list() const
{
    rewriteFirstForm();
    const QDir dir(m_directory);
    QList<Found> found;
    // Those sealed under her earlier password are listed too: they cannot be opened, and she is
    // told so rather than not told of them.
    for (const QString& tag : tags()) {
        for (const QString& name : dir.entryList({tag + u"-*"_s + Suffix}, QDir::Files)) {
            Found one{dir.filePath(name), false, {}};
            one.readable = read(one.path, one.draft);
            found.append(one);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.draft.savedAt < b.draft.savedAt; });
    return found;
}

QString DraftStore::moveAside(const QString& path, const QString& name, const QString& failure) const
{
    return privatefiles::moveInto(m_directory + u"/aside"_s, path, name, Contents, failure);
}

QString DraftStore::setAside(const QString& path) const
{
    return moveAside(path, QFileInfo(path).fileName(),
                     u"The unreadable unsaved entries %1 could not be set aside."_s.arg(path));
}

QString DraftStore::decline(const QString& admission, QDate day) const
{
    const QString path = pathFor(admission);
    return moveAside(path, QFileInfo(path).fileName() + DeclinedOn + day.toString(Qt::ISODate),
                     u"The unsaved entries %1 could not be set aside."_s.arg(path));
}

void DraftStore::forgetDeclinedBefore(QDate day) const
{
    rewriteFirstForm();
    const QDir aside(m_directory + u"/aside"_s);
    QStringList declined;
    for (const QString& tag : tags())
        declined.append(tag + u"-*"_s + Suffix + DeclinedOn + u'*');
    for (const QString& name : aside.entryList(declined, QDir::Files)) {
        const QDate on = QDate::fromString(name.section(DeclinedOn, 1).left(10), Qt::ISODate);
        // One left behind is removed at a later log-in.
        if (on.isValid() && on < day)
            QFile::remove(aside.filePath(name));
    }
}

} // namespace workstation
