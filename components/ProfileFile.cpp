/*
 * Reads the log-in's connection profile from a file of key=value lines. A missing file gives the
 * built-in default profile, while an unopenable file or an unknown key throws AppError. Each line
 * that is not blank or a # comment sets either the connection text or the password file. The
 * password file is applied after the loop, so it holds even when the connection line comes after
 * it.
 */
#include "components/ProfileFile.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace components {
namespace {

QString expandHome(const QString& path)
{
    // "~" alone or "~/rest" becomes the home folder plus the rest; "~name" and every other path
    // stay as written.
    if (path == u"~" || path.startsWith(u"~/"))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

QString ProfileFile::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(u"admission-record/connection.conf"_s);
}

db::Profile ProfileFile::read(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return db::Profile::defaultProfile();
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw platform::AppError(u"The connection profile %1 cannot be read."_s.arg(path));
    db::Profile profile = db::Profile::defaultProfile();
    QString passwordFile;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A line without '=' gives eq = -1, so left() returns the whole line as the key and the
        // value is empty.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // Each connection line builds a fresh profile, so a later one replaces an earlier one
        // entirely.
        if (key == u"connection")
            profile = db::Profile::fromConnectionString(value);
        else if (key == u"password-file")
            passwordFile = expandHome(value);
        else
            throw platform::AppError(
                u"Unknown setting \"%1\" in the connection profile %2, line %3."_s.arg(key, path).arg(
                    lineNumber));
    }
    if (!passwordFile.isEmpty())
        profile.passwordFile = passwordFile;
    return profile;
}

} // namespace components
