#pragma once

#include <QString>

namespace platform {

// The system folders the program relies on.
class SystemDirs final
{
public:
    // The Windows folder, such as C:\WINDOWS; empty where there is none (Linux, macOS).
    static QString windowsDirectory();

    // A folder for the program's scratch files that only the current user may enter
    // (mode 0700, owned by the user), inside the user's runtime folder. Created on
    // first use; throws AppError when it cannot be made private.
    static QString privateTempDir();

    // From now on, files and folders this process creates are its user's alone
    // (umask 077): the hospital files with their journals, saved PDFs, drafts, the log.
    static void keepNewFilesPrivate();

    // Creates `path` and its missing parents, the new folders only the user may enter
    // (0700); false when it cannot. A folder that was there and that others may enter is
    // reported (reportOpenFolder).
    static bool makeOwnFolder(const QString& path);

    // Writes to the failure log, once per folder in a run, that others may enter `path`;
    // nothing when it is the user's alone or does not exist. Such a folder is left as the
    // administrator made it.
    static void reportOpenFolder(const QString& path);

    // A path in the user's documents folder, named after the document and the time,
    // that no file uses yet (where output goes when no printer is installed). Throws
    // AppError when the folder cannot be created.
    static QString freshDocumentPath(const QString& documentName, const QString& suffix);

    // The folder of the program's data files (report files): share/<package> beside
    // the program's bin folder when installed (/usr/bin -> /usr/share/admission-record),
    // otherwise the program's own folder, as in a build tree.
    static QString dataDirectory(const QString& programDir);
};

// The name the package installs under: the share folder, the icon, the man page.
inline constexpr auto PackageName = u"admission-record";

// The drive of the Windows folder ("C:" for C:\WINDOWS), the part in front of its
// first backslash; empty where the system has no Windows folder.
QString GetWindowsDrive();
// The same rule for a given Windows folder text.
QString windowsDriveOf(QString windowsDirectory);

} // namespace platform
