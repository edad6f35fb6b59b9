#include "db/DriverHandle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace db {
namespace {

// The names a driver's handle type goes by: as declared, or as the compiler spells the struct.
QList<QByteArrayView> handleTypeNames(Engine engine)
{
    switch (engine) {
    case Engine::PostgreSQL:
        return {"PGconn*", "pg_conn*"};
    case Engine::SQLite:
        return {"sqlite3*"};
    case Engine::SqlServer:
        break;
    }
    return {};
}

} // namespace

void* driverHandle(QSqlDatabase& database, Engine engine)
{
    if (!database.isOpen() || !database.driver())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || !handleTypeNames(engine).contains(QByteArrayView(handle.typeName())))
        return nullptr;
    return *static_cast<void* const*>(handle.constData());
}

} // namespace db
