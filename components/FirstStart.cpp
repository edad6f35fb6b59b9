/*
 * Decides whether this start is a first start: no profile file and no SQLite database file on
 * disk. If so, builds the message telling the user how to get a database. applies checks the
 * profile path and every schema's file in the profile's SQLite folder. message fills in the
 * profile path and the station's department code.
 */
#include "components/FirstStart.h"

#include "db/Connection.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace components {

bool FirstStart::applies(const QString& profileFile, const db::Profile& profile)
{
    // An existing profile file, or any engine other than SQLite, means a database was configured,
    // so this is not a first start.
    if (QFileInfo::exists(profileFile) || profile.engine != db::Engine::SQLite)
        return false;
    const QDir dir(profile.sqliteDir);
    const QStringList schemas = db::Connection::sqliteSchemas();
    // Any one schema file present is enough to rule out a first start. An empty schema list makes
    // none_of true.
    return std::ranges::none_of(schemas, [&dir](const QString& schema) {
        return QFileInfo::exists(dir.filePath(db::Connection::sqliteFileName(schema)));
    });
}

QString FirstStart::message(const QString& profileFile, const QString& departmentCode)
{
    // Both %2 occurrences take the department code, and %1 gets the profile path in the platform's
    // native separators.
    return u"This computer has no hospital database yet. Choose one of these ways, then start the "
           u"program again.\n\n"
           u"To try the program with an invented demo hospital, run in a terminal:\n"
           u"    hospital-admin demo\n"
           u"It prints the demo user names and passwords.\n\n"
           u"To work on the hospital's database server, write in the file\n"
           u"    %1\n"
           u"one line such as:\n"
           u"    connection=postgres:host=db1 dbname=hospital\n\n"
           u"To start a real, empty hospital database on this computer, run:\n"
           u"    hospital-admin init\n"
           u"    hospital-admin add-user CODE USER LAST FIRST %2\n"
           u"add-user asks for the nurse's password; %2 is this station's department."_s.arg(
               QDir::toNativeSeparators(profileFile), departmentCode);
}

} // namespace components
