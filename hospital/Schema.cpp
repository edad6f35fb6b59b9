#include "hospital/Schema.h"

#include "db/Connection.h"
#include "platform/AppError.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace hospital {
namespace {
QString scriptFor(db::Engine engine)
{
    const QString name = engine == db::Engine::PostgreSQL  ? u":/hospital/postgres.sql"_s
                         : engine == db::Engine::SqlServer ? u":/hospital/sqlserver.sql"_s
                                                           : u":/hospital/sqlite.sql"_s;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(u"The schema script %1 is missing from the program."_s.arg(name));
    return QString::fromUtf8(file.readAll());
}
} // namespace

void Schema::create(db::Connection& connection)
{
    connection.executeScript(scriptFor(connection.engine()));
    // Until the own-tables mechanism lands: the record history's tables.
    const QString engine = connection.engine() == db::Engine::PostgreSQL  ? u"postgres"_s
                           : connection.engine() == db::Engine::SqlServer ? u"sqlserver"_s
                                                                          : u"sqlite"_s;
    QFile own(u":/hospital/own/history.%1.sql"_s.arg(engine));
    if (own.open(QIODevice::ReadOnly))
        connection.executeScript(QString::fromUtf8(own.readAll()));
}

bool Schema::exists(db::Connection& connection)
{
    try {
        connection.query(u"SELECT COUNT(*) FROM Build_File..tbEmployee"_s);
        return true;
    } catch (const platform::AppError&) {
        return false;
    }
}

} // namespace hospital
