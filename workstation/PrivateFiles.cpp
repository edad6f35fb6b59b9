/*
 * Keeps private files whole. makeFolder creates a folder and closes it to everyone but its owner.
 * writeAtomically writes data to a temporary file, syncs it and renames it over the target.
 * moveInto moves a file into a private folder under a free name. Every failure throws AppError
 * with a message built from `what`, the path and the system's error text, so errno must still hold
 * the failing call's code when systemError runs.
 */
#include "workstation/PrivateFiles.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace workstation::privatefiles {
namespace {

QString systemError(const QString& what, const QString& path)
{
    return u"%1 %2: %3"_s.arg(what, QDir::toNativeSeparators(path),
                              QString::fromLocal8Bit(std::strerror(errno)));
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

void writeAll(int fd, const QByteArray& data, const QString& path, const QString& what)
{
    const char* at = data.constData();
    qsizetype left = data.size();
    // write may take only part of the buffer, so the loop continues from where it stopped. An
    // interrupted call (EINTR) is retried, and any other zero or negative return throws, so the
    // loop cannot spin.
    while (left > 0) {
        const ssize_t written = ::write(fd, at, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw platform::AppError(systemError(capitalised(what) + u" could not be written to"_s, path));
        at += written;
        left -= written;
    }
}

} // namespace

void makeFolder(const QString& directory, const QString& what)
{
    if (!QDir().mkpath(directory))
        throw platform::AppError(u"The folder for %1 cannot be created: %2"_s.arg(what, directory));
    if (::chmod(QFile::encodeName(directory).constData(), S_IRWXU) != 0)
        throw platform::AppError(
            systemError(u"The folder for %1 cannot be made private:"_s.arg(what), directory));
}

void writeAtomically(const QString& path, const QByteArray& data, const QString& what)
{
    const QString temporary = path + u".tmp"_s;
    const QByteArray tmpName = QFile::encodeName(temporary);
    const QString capital = capitalised(what);
    ::unlink(tmpName.constData());
    // O_EXCL creates a new file with owner-only mode 0600 and never reuses an existing file and
    // its rights.
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw platform::AppError(systemError(capital + u" could not be written to"_s, temporary));
    // On any failure the descriptor is closed and the partial temporary is removed before
    // rethrowing, so the target keeps its old content.
    try {
        writeAll(fd, data, temporary, what);
        if (::fsync(fd) != 0)
            throw platform::AppError(systemError(capital + u" could not be flushed to"_s, temporary));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpName.constData());
        throw;
    }
    ::close(fd);
    if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmpName.constData());
        throw platform::AppError(systemError(capital + u" could not be kept in"_s, path));
    }
    // Syncing the folder makes the rename itself durable. A folder that cannot be opened is
    // skipped without an error.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QString moveInto(const QString& aside, const QString& path, const QString& name, const QString& what,
                 const QString& failure)
{
    makeFolder(aside, what);
    QString target = aside + u'/' + name;
    // Example: if name "x" and "x.1" are both taken, the file goes to "x.2".
    for (int n = 1; QFile::exists(target); ++n)
        target = aside + u'/' + name + u'.' + QString::number(n);
    if (!QFile::rename(path, target))
        throw platform::AppError(failure);
    return target;
}

} // namespace workstation::privatefiles
