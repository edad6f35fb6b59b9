/*
 * Each failure is appended as one block: the local ISO time, the text, the details when there are
 * any, and a "--" line. If the folder cannot be made or the file cannot be opened, it returns
 * without writing.
 */
#include "platform/FailureLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace platform {

QString FailureLog::path()
{
    // Qt 6.4 has no state location of its own; this is the XDG rule.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as XDG requires, and falls back to ~/.local/state.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::home().filePath(u".local/state"_s);
    return QDir(base).filePath(u"admission-record/admission-record.log"_s);
}

void FailureLog::write(const QString& text, const QString& details)
{
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    // Folder and file permissions are set on every write, so a folder or log that already existed
    // is narrowed to the owner too.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile log(file);
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&log);
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << u'\n' << text << u'\n';
    if (!details.isEmpty())
        out << details << u'\n';
    out << u"--\n"_s;
}

} // namespace platform
