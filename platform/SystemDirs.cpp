#include "platform/SystemDirs.h"

#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/TextHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ExeUser;

bool isPrivate(const QFileInfo& info)
{
#ifdef Q_OS_WIN
    return info.isDir();
#else
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           (info.permissions() & ~ownerOnly) == QFileDevice::Permissions{};
#endif
}

} // namespace

QString SystemDirs::windowsDirectory()
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1] = {};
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
    QDir().mkpath(path);
    QFile::setPermissions(path, ownerOnly);
    if (!isPrivate(QFileInfo(path)))
        throw AppError(u"The temporary folder %1 could not be made private to this user."_s.arg(path));
    return path;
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
    for (QChar& ch : base)
        if (forbidden.contains(ch))
            ch = u'_';
    base += u' ' + Clock::now().toString(u"yyyy-MM-dd HH.mm.ss"_s);
    QString path = QDir(folder).filePath(base + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(u"%1 (%2)%3"_s.arg(base).arg(n).arg(suffix));
    return path;
}

QString SystemDirs::dataDirectory(const QString& programDir)
{
    const QString installed =
        QDir(programDir).absoluteFilePath(u"../share/"_s + QString::fromUtf16(PackageName));
    return QFileInfo(installed).isDir() ? QDir::cleanPath(installed) : programDir;
}

QString windowsDriveOf(QString windowsDirectory)
{
    return PopToken(windowsDirectory, u"\\"_s);
}

QString GetWindowsDrive()
{
    return windowsDriveOf(SystemDirs::windowsDirectory());
}

} // namespace platform
