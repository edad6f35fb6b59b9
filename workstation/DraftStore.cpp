#include "workstation/DraftStore.h"

#include "platform/AppError.h"
#include "workstation/DraftKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

const QByteArray Magic = QByteArrayLiteral("ARDRAFT1");
const QString Suffix = u".draft"_s;
const QString DeclinedOn = u".declined-"_s; // and the date of the No

// Employee codes and admission numbers come from the database: encoded, neither can
// name another folder or file, nor hide one behind a leading dot.
QString fileSafe(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part, {}, "."));
}

QString systemError(const QString& what, const QString& path)
{
    return u"%1 %2: %3"_s.arg(what, QDir::toNativeSeparators(path),
                              QString::fromLocal8Bit(std::strerror(errno)));
}

// A folder only the user may enter.
void makePrivateDir(const QString& directory)
{
    if (!QDir().mkpath(directory))
        throw platform::AppError(u"The folder for unsaved entries cannot be created: %1"_s.arg(directory));
    if (::chmod(QFile::encodeName(directory).constData(), S_IRWXU) != 0)
        throw platform::AppError(
            systemError(u"The folder for unsaved entries cannot be made private:"_s, directory));
}

void writeAll(int fd, const QByteArray& data, const QString& path)
{
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw platform::AppError(systemError(u"Unsaved entries could not be written to"_s, path));
        at += written;
        left -= written;
    }
}

// Temporary file, fsync, rename, fsync of the folder: after a crash the file is
// either the old one or the new one, never half of each.
void writeAtomically(const QString& path, const QByteArray& data)
{
    const QString temporary = path + u".tmp"_s;
    const QByteArray tmpName = QFile::encodeName(temporary);
    ::unlink(tmpName.constData());
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw platform::AppError(systemError(u"Unsaved entries could not be written to"_s, temporary));
    try {
        writeAll(fd, data, temporary);
        if (::fsync(fd) != 0)
            throw platform::AppError(systemError(u"Unsaved entries could not be flushed to"_s, temporary));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpName.constData());
        throw;
    }
    ::close(fd);
    if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmpName.constData());
        throw platform::AppError(systemError(u"Unsaved entries could not be kept in"_s, path));
    }
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
    const QString path = directory + u'/' + fileSafe(employeeCode) + u".salt"_s;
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

QString DraftStore::pathFor(const QString& admission) const
{
    return m_directory + u'/' + fileSafe(m_employeeCode) + u'@' + fileSafe(admission) + Suffix;
}

void DraftStore::write(const Draft& draft) const
{
    makePrivateDir(m_directory);
    writeAtomically(pathFor(draft.admission), Magic + m_key->seal(draft.toBytes()));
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
    QByteArray plain;
    return data.startsWith(Magic) && m_key->open(data.mid(Magic.size()), plain) &&
           Draft::fromBytes(plain, draft);
}

QList<DraftStore::Found> DraftStore::list() const
{
    const QDir dir(m_directory);
    QList<Found> found;
    for (const QString& name : dir.entryList({fileSafe(m_employeeCode) + u"@*"_s + Suffix}, QDir::Files)) {
        Found one{dir.filePath(name), false, {}};
        one.readable = read(one.path, one.draft);
        found.append(one);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.draft.savedAt < b.draft.savedAt; });
    return found;
}

QString DraftStore::moveAside(const QString& path, const QString& name, const QString& failure) const
{
    const QString aside = m_directory + u"/aside"_s;
    makePrivateDir(aside);
    QString target = aside + u'/' + name;
    for (int n = 1; QFile::exists(target); ++n)
        target = aside + u'/' + name + u'.' + QString::number(n);
    if (!QFile::rename(path, target))
        throw platform::AppError(failure.arg(path));
    return target;
}

QString DraftStore::setAside(const QString& path) const
{
    return moveAside(path, QFileInfo(path).fileName(),
                     u"The unreadable unsaved entries %1 could not be set aside."_s);
}

QString DraftStore::decline(const QString& admission, QDate day) const
{
    const QString path = pathFor(admission);
    return moveAside(path, QFileInfo(path).fileName() + DeclinedOn + day.toString(Qt::ISODate),
                     u"The unsaved entries %1 could not be set aside."_s);
}

void DraftStore::forgetDeclinedBefore(QDate day) const
{
    const QDir aside(m_directory + u"/aside"_s);
    const QString declined = fileSafe(m_employeeCode) + u"@*"_s + Suffix + DeclinedOn + u'*';
    for (const QString& name : aside.entryList({declined}, QDir::Files)) {
        const QDate on = QDate::fromString(name.section(DeclinedOn, 1).left(10), Qt::ISODate);
        // One left behind is removed at a later log-in.
        if (on.isValid() && on < day)
            QFile::remove(aside.filePath(name));
    }
}

} // namespace workstation
