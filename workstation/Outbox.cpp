/*
 * Keeps one nurse's saves as sealed files, one per save id, in her outbox folder. keep notes her
 * present key's tag in the keys file, then seals the save's bytes under her key, binding the
 * magic, her code and the file's stem into the sealing. read reverses this and checks the name
 * against the save's id. found lists and opens the files under her present tag, oldest first, and
 * list, setAsideExpired and takeOver build on it. The kept tags of earlier keys let
 * sealedEarlierFiles find files this key cannot open, to count them or set old ones aside.
 */
#include "workstation/Outbox.h"

#include "platform/AppError.h"
#include "workstation/DraftKey.h"
#include "workstation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// Leads every file and also the associated data, so bytes of another kind of file never open as a
// kept save.
const QByteArray Magic = QByteArrayLiteral("ARKEPT01");
const QString Suffix = u".kept"_s;
const QString Contents = u"kept saves"_s; // what the failures name
// The leading characters of the keyed name shared by all her files, so a listing by pattern finds
// only hers.
constexpr int TagLength = 16;

QByteArray joined(const QStringList& parts)
{
    // A null character between parts keeps ("ab","c") and ("a","bc") apart.
    return parts.join(QChar(u'\0')).toUtf8();
}

QString stemOf(const QString& path)
{
    return QFileInfo(path).fileName().section(u'.', 0, 0);
}

} // namespace

Outbox::Outbox(QString directory, QString employeeCode, std::shared_ptr<const DraftKey> key, QString keysFile)
    : m_directory(std::move(directory)), m_employeeCode(std::move(employeeCode)), m_key(std::move(key)),
      m_keysFile(std::move(keysFile))
{}

// The same for all of her kept saves, so that she lists only hers without opening the others'.
QString Outbox::nurseTag() const
{
    // The label "kept by" keeps this hash apart from the per-save names made with "kept" in
    // pathFor.
    return m_key->name(joined({u"kept by"_s, m_employeeCode})).left(TagLength);
}

QString Outbox::pathFor(const KeptSave& save) const
{
    // The save's id, not its admission, names the file: two saves of one admission get two files,
    // and keeping the same id again overwrites its file.
    const QString stem =
        nurseTag() + u'-' + m_key->name(joined({u"kept"_s, m_employeeCode, save.id.toString()}));
    return m_directory + u'/' + stem + Suffix;
}

QByteArray Outbox::associatedData(const QString& stem) const
{
    return Magic + joined({m_employeeCode, stem});
}

// The tags of the keys that sealed her saves here, the present one among them once she kept one.
QStringList Outbox::keptTags() const
{
    QFile file(m_keysFile);
    QStringList tags;
    // With no keys file nothing is kept or read, so sealedEarlier is 0; lines of another length,
    // such as the empty one after the last newline, are skipped.
    if (!m_keysFile.isEmpty() && file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.size() == TagLength)
                tags.append(QString::fromLatin1(line));
    return tags;
}

void Outbox::keepTag() const
{
    QStringList tags = keptTags();
    // A tag is added once; it is written before the first save under a new key, so that save can
    // be found by tag after her password changes.
    if (m_keysFile.isEmpty() || tags.contains(nurseTag()))
        return;
    tags.append(nurseTag());
    privatefiles::writeAtomically(m_keysFile, tags.join(u'\n').toLatin1() + '\n', Contents);
}

QStringList Outbox::sealedEarlierFiles() const
{
    const QDir dir(m_directory);
    QStringList files;
    for (const QString& tag : keptTags())
        if (tag != nurseTag())
            for (const QString& name : dir.entryList({tag + u"-*"_s + Suffix}, QDir::Files))
                files.append(dir.filePath(name));
    return files;
}

int Outbox::sealedEarlier() const
{
    return static_cast<int>(sealedEarlierFiles().size());
}

int Outbox::setAsideSealedEarlier(const QDateTime& now) const
{
    // This key cannot open them to read when they were kept: the file's own time tells.
    const QDateTime limit = now.addDays(-KeepDays);
    int aside = 0;
    for (const QString& path : sealedEarlierFiles()) {
        const QFileInfo file(path);
        if (file.lastModified() >= limit)
            continue;
        privatefiles::moveInto(m_directory + u"/aside"_s, path, file.fileName(), Contents,
                               u"The kept save %1 could not be set aside."_s.arg(path));
        ++aside;
    }
    return aside;
}

int Outbox::takeOver(const Outbox& earlier) const
{
    int taken = 0;
    // Only files that open under the earlier key are taken; the others stay where they are.
    for (const Found& one : earlier.found()) {
        // Sealed again before the old file is removed, so a failure in between leaves the save in
        // both places, never in none; a retry overwrites the new file, named by the same id.
        keep(one.save);
        if (!QFile::remove(one.path))
            throw platform::AppError(u"The kept save %1 could not be removed."_s.arg(one.path));
        ++taken;
    }
    return taken;
}

void Outbox::keep(const KeptSave& save) const
{
    privatefiles::makeFolder(m_directory, Contents);
    keepTag();
    const QString path = pathFor(save);
    privatefiles::writeAtomically(path, Magic + m_key->seal(save.toBytes(), associatedData(stemOf(path))),
                                  Contents);
}

void Outbox::remove(const KeptSave& save) const
{
    const QString path = pathFor(save);
    if (QFile::exists(path) && !QFile::remove(path))
        throw platform::AppError(u"The kept save %1 could not be removed."_s.arg(path));
}

// Opens only under the name it was written to, by the nurse whose key sealed it.
bool Outbox::read(const QString& path, KeptSave& save) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    QByteArray plain;
    KeptSave opened;
    if (!data.startsWith(Magic) ||
        !m_key->open(data.mid(Magic.size()), associatedData(stemOf(path)), plain) ||
        !KeptSave::fromBytes(plain, opened) || stemOf(pathFor(opened)) != stemOf(path))
        return false;
    save = opened;
    return true;
}

QList<Outbox::Found> Outbox::found() const
{
    const QDir dir(m_directory);
    QList<Found> all;
    // Only her present tag: files of earlier keys are reached through sealedEarlierFiles.
    for (const QString& name : dir.entryList({nurseTag() + u"-*"_s + Suffix}, QDir::Files)) {
        Found one{dir.filePath(name), {}};
        // A file that does not open is skipped here, neither listed nor set aside.
        if (read(one.path, one.save))
            all.append(one);
    }
    std::stable_sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        // Saves kept at the same moment are ordered by takenAt; the stable sort keeps the listing
        // order for full ties.
        return std::tie(a.save.keptAt, a.save.takenAt) < std::tie(b.save.keptAt, b.save.takenAt);
    });
    return all;
}

QList<KeptSave> Outbox::list() const
{
    QList<KeptSave> saves;
    for (const Found& one : found())
        saves.append(one.save);
    return saves;
}

QList<KeptSave> Outbox::setAsideExpired(const QDateTime& now) const
{
    const QDateTime limit = now.addDays(-KeepDays);
    QList<KeptSave> expired;
    for (const Found& one : found()) {
        // Judged by keptAt inside the save, unlike the file times used for those sealed under
        // earlier keys.
        if (one.save.keptAt >= limit)
            continue;
        privatefiles::moveInto(m_directory + u"/aside"_s, one.path, QFileInfo(one.path).fileName(), Contents,
                               u"The kept save %1 could not be set aside."_s.arg(one.path));
        expired.append(one.save);
    }
    return expired;
}

} // namespace workstation
