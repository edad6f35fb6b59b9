#pragma once

#include "db/Engine.h"

#include <QString>

namespace db {

// The hospital's statements name tables as Database..Table or Database.dbo.Table.
// SQL Server takes them as they are; SQLite (attached files) and PostgreSQL
// (schemas) know the four databases as schemas, so the names become Database.Table.
class Dialect final
{
public:
    static QString rewrite(const QString& sql, Engine engine);
};

} // namespace db
