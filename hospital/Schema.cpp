/*
 * Reads SQL scripts built into the program's resources, picked by the connection's engine, and
 * runs them on that connection. create runs the engine's base script and then upgrade, which runs
 * the engine's scripts under own in file-name order. grantRuntime first puts the role's name into
 * the session and then runs the runtime script. exists tells whether a probe query succeeds.
 */
#include "hospital/Schema.h"

#include "db/Connection.h"
#include "platform/AppError.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {
// Any engine other than PostgreSQL and SQL Server maps to the sqlite scripts, so every script name
// ends in postgres, sqlserver or sqlite.
QString engineSuffix(db::Engine engine)
{
    return engine == db::Engine::PostgreSQL  ? u"postgres"_s
           : engine == db::Engine::SqlServer ? u"sqlserver"_s
                                             : u"sqlite"_s;
}

QString readScript(const QString& name)
{
    QFile file(name);
    // The scripts are resources of the program, so a file that does not open is reported as
    // missing rather than as an engine error.
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(u"The schema script %1 is missing from the program."_s.arg(name));
    return QString::fromUtf8(file.readAll());
}
} // namespace

void Schema::create(db::Connection& connection)
{
    connection.executeScript(readScript(u":/hospital/%1.sql"_s.arg(engineSuffix(connection.engine()))));
    upgrade(connection);
}

QStringList Schema::ownScripts(db::Engine engine)
{
    const QDir dir(u":/hospital/own"_s);
    // Sorting by name fixes the order the scripts run in, so a script may rely on tables made by
    // one whose name sorts before it. The filter keeps only this engine's scripts.
    QStringList names = dir.entryList({u"*.%1.sql"_s.arg(engineSuffix(engine))}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name = dir.filePath(name);
    return names;
}

void Schema::upgrade(db::Connection& connection)
{
    for (const QString& name : ownScripts(connection.engine()))
        connection.executeScript(readScript(name));
}

void Schema::grantRuntime(db::Connection& connection, const QString& role)
{
    // The script reads the name from the session, so it reaches the grants as a value,
    // quoted there as a name.
    switch (connection.engine()) {
    case db::Engine::PostgreSQL:
        // The false makes the setting last for the whole session and not only the transaction, so
        // it is still there when the runtime script runs below.
        connection.query(u"SELECT set_config('ar.runtime_role', ?, false)"_s, {role});
        break;
    case db::Engine::SqlServer:
        connection.execute(u"EXEC sp_set_session_context N'ar.runtime_role', ?"_s, {role});
        break;
    case db::Engine::SQLite:
        // Throwing here stops before any runtime script is read.
        throw platform::AppError(u"SQLite files have no roles: whoever may read the files may use them."_s);
    }
    connection.executeScript(
        readScript(u":/hospital/runtime.%1.sql"_s.arg(engineSuffix(connection.engine()))));
}

bool Schema::exists(db::Connection& connection)
{
    // Any AppError from the count, whatever its cause, is taken to mean the tables are absent.
    try {
        connection.query(u"SELECT COUNT(*) FROM Build_File..tbEmployee"_s);
        return true;
    } catch (const platform::AppError&) {
        return false;
    }
}

} // namespace hospital
