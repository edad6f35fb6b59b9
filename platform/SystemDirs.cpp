/*
 * Finds and prepares the folders the program writes to, keeping what it creates readable by the
 * current user alone. The scratch folder comes from the runtime folder or the temp folder, and a
 * final ownership and mode check decides whether it is accepted. Folders that already exist are
 * never changed; a world-enterable one is only logged, once per path. Document paths are built
 * from a cleaned name plus the time, with a counter added until no file has that name. On Windows
 * the privacy checks shrink to "is it a folder" and reporting does nothing.
 */
#include "platform/SystemDirs.h"

#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FailureLog.h"
#include "platform/TextHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

// The owner and the current-user rights together; a path is private when its permissions have no
// bit outside this set, meaning no group or other rights.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ExeUser;

// The rights as chmod writes them (0755).
uint octalMode(QFileDevice::Permissions permissions)
{
    const uint bits = permissions.toInt();
    // Qt keeps the owner rights at bits 12–14, the group rights at bits 4–6 and the other rights
    // at bits 0–2. For example, owner rwx with group and other r-x gives 7, 5 and 5, which is
    // 0755.
    return ((bits >> 12) & 7U) << 6 | ((bits >> 4) & 7U) << 3 | (bits & 7U);
}

bool isPrivate(const QFileInfo& info)
{
#ifdef Q_OS_WIN
    return info.isDir();
#else
    // A symlink or a folder owned by another uid is refused even with mode 0700, so a planted link
    // to a foreign folder fails the check.
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           (info.permissions() & ~ownerOnly) == QFileDevice::Permissions{};
#endif
}

} // namespace

QString SystemDirs::windowsDirectory()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1] = {};
    // The call returns 0 on failure, and the needed size when the buffer is too small; both cases
    // give an empty string.
    const UINT written = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    return written == 0 || written > MAX_PATH ? QString() : QString::fromWCharArray(buffer, written);
#else
    return {};
#endif
}

QString SystemDirs::privateTempDir()
{
    // The runtime folder is the user's own and is emptied at log-out; Qt falls back to
    // a 0700 folder in /tmp where the session offers none.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString path = QDir(base).filePath(u"admission-record-temp"_s);
    // The results of mkpath and setPermissions are not used here; the isPrivate test below alone
    // decides, so an existing folder of another user makes this throw.
    QDir().mkpath(path);
    QFile::setPermissions(path, ownerOnly);
    if (!isPrivate(QFileInfo(path)))
        throw AppError(u"The temporary folder %1 could not be made private to this user."_s.arg(path));
    return path;
}

void SystemDirs::keepNewFilesPrivate()
{
#ifndef Q_OS_WIN
    ::umask(S_IRWXG | S_IRWXO);
#endif
}

bool SystemDirs::makeOwnFolder(const QString& path)
{
    // An existing folder keeps its mode; it is only reported when others may enter it, and the
    // result is true either way.
    if (QFileInfo(path).isDir()) {
        reportOpenFolder(path);
        return true;
    }
    // Under the umask above the new parents are private too; the folder itself is made so
    // whatever the umask.
    return QDir().mkpath(path) && QFile::setPermissions(path, ownerOnly);
}

void SystemDirs::reportOpenFolder(const QString& path)
{
#ifndef Q_OS_WIN
    const QFileInfo info(path);
    // Returns early for a missing path or a private one, so only folders with group or other
    // rights reach the log.
    if (!info.isDir() || (info.permissions() & ~ownerOnly) == QFileDevice::Permissions{})
        return;
    static QMutex mutex;
    static QSet<QString> reported;
    {
        const QMutexLocker lock(&mutex);
        // The path is recorded under the lock before writing, so two threads reporting the same
        // folder log it once; the write itself happens outside the lock.
        if (reported.contains(info.absoluteFilePath()))
            return;
        reported.insert(info.absoluteFilePath());
    }
    FailureLog::write(u"Other users of this computer may open the folder %1; only its owner should "
                      u"(chmod 700)."_s.arg(QDir::toNativeSeparators(info.absoluteFilePath())),
                      u"Mode "_s + QString::number(octalMode(info.permissions()), 8));
#else
    Q_UNUSED(path);
#endif
}

QString SystemDirs::freshDocumentPath(const QString& documentName, const QString& suffix)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!QDir().mkpath(folder))
        throw AppError(u"The folder %1 cannot be created."_s.arg(QDir::toNativeSeparators(folder)));
    QString base = documentName;
    static const QString forbidden = u"/\\:*?\"<>|"_s;
    // Characters not allowed in file names are replaced, so "A/B" becomes "A_B".
    for (QChar& ch : base)
        if (forbidden.contains(ch))
            ch = u'_';
    base += u' ' + Clock::now().toString(u"yyyy-MM-dd HH.mm.ss"_s);
    QString path = QDir(folder).filePath(base + suffix);
    // A taken name gets " (2)" before the suffix, then " (3)" and so on, up to the first name that
    // does not exist.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(u"%1 (%2)%3"_s.arg(base).arg(n).arg(suffix));
    return path;
}

QString SystemDirs::dataDirectory(const QString& programDir)
{
    const QString installed =
        QDir(programDir).absoluteFilePath(u"../share/"_s + QString::fromUtf16(PackageName));
    // cleanPath removes the "bin/.." part from the returned path.
    return QFileInfo(installed).isDir() ? QDir::cleanPath(installed) : programDir;
}

QString windowsDriveOf(QString windowsDirectory)
{
    // The string is taken by value, so popping the token leaves the caller's text untouched; text
    // without a backslash comes back whole.
    return PopToken(windowsDirectory, u"\\"_s);
}

QString GetWindowsDrive()
{
    return windowsDriveOf(SystemDirs::windowsDirectory());
}

} // namespace platform
