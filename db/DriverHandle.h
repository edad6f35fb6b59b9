#pragma once

#include "db/Engine.h"

class QSqlDatabase;

namespace db {

// The Qt driver's own handle of an open connection (PGconn*, sqlite3*) when the driver is this
// engine's; null otherwise. For what Qt's drivers do not offer: a cancel, bytes in binary.
void* driverHandle(QSqlDatabase& database, Engine engine);

} // namespace db
