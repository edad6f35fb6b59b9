// What a hospital database holds: its tables and their columns, asked of each engine's
// catalogue (the hospital's own tables may lack what the program reads beyond its promise).
#include "db/Connection.h"

#include "platform/AppError.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

// Splits the name at its dots and asks the engine's catalogue; each query returns a row only when
// the table exists, so an empty result means false.
bool Connection::hasTable(const QString& hospitalName)
{
    // "Station..tbX" splits into "Station", "" and "tbX": the first and last parts are the
    // database and table, so "Station.dbo.tbX" gives the same pair.
    const QStringList parts = hospitalName.split(u'.');
    const QString database = parts.constFirst();
    const QString table = parts.constLast();
    switch (m_profile.engine) {
    case Engine::SQLite:
        return !run(u"SELECT 1 FROM pragma_table_list WHERE schema = ? AND name = ?"_s, {database, table})
                    .rows.isEmpty();
    case Engine::PostgreSQL:
        // Unquoted names are folded to lower case when the tables are created.
        return !run(u"SELECT 1 FROM information_schema.tables WHERE table_schema = ? AND table_name = ?"_s,
                    {database.toLower(), table.toLower()})
                    .rows.isEmpty();
    case Engine::SqlServer:
        // SQL Server is asked for "Station.dbo.tbX"; type 'U' counts user tables only, so a view
        // of that name answers false.
        return !run(u"SELECT 1 WHERE OBJECT_ID(?, N'U') IS NOT NULL"_s, {database + u".dbo."_s + table})
                    .rows.isEmpty();
    }
    return false;
}

// The cache is keyed by the name exactly as given, so two spellings of one table each cost one
// catalogue query; the column compare ignores case.
bool Connection::hasColumn(const QString& hospitalName, QStringView column)
{
    auto known = m_tableColumns.constFind(hospitalName);
    if (known == m_tableColumns.cend())
        known = m_tableColumns.insert(hospitalName, tableColumns(hospitalName));
    return known->contains(column, Qt::CaseInsensitive);
}

bool Connection::mayCall(const QString& hospitalName)
{
    // A false answer is kept too, so a missing routine is asked about once per session.
    if (const auto known = m_callable.constFind(hospitalName); known != m_callable.cend())
        return *known;
    const QStringList parts = hospitalName.split(u'.');
    const QString database = parts.constFirst();
    const QString routine = parts.constLast();
    bool callable = false;
    switch (m_profile.engine) {
    // SQLite has no stored routines, so its false answer is cached like any other.
    case Engine::SQLite:
        break;
    case Engine::PostgreSQL:
        // Unquoted names are folded to lower case when the functions are created.
        callable =
            !run(u"SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                 u"WHERE n.nspname = ? AND p.proname = ? AND has_function_privilege(p.oid, 'EXECUTE')"_s,
                 {database.toLower(), routine.toLower()})
                 .rows.isEmpty();
        break;
    case Engine::SqlServer:
        callable = !run(u"SELECT 1 WHERE HAS_PERMS_BY_NAME(?, 'OBJECT', 'EXECUTE') = 1"_s,
                        {database + u".dbo."_s + routine})
                        .rows.isEmpty();
        break;
    }
    m_callable.insert(hospitalName, callable);
    return callable;
}

// A missing table yields no rows and so an empty list; each engine's query names its column "name"
// for the loop below.
QStringList Connection::tableColumns(const QString& hospitalName)
{
    const QStringList parts = hospitalName.split(u'.');
    const QString database = parts.constFirst();
    const QString table = parts.constLast();
    RecordSet rows;
    switch (m_profile.engine) {
    case Engine::SQLite:
        rows = run(u"SELECT name FROM pragma_table_info(?, ?)"_s, {table, database}).rows;
        break;
    case Engine::PostgreSQL:
        rows = run(u"SELECT column_name AS name FROM information_schema.columns "
                   u"WHERE table_schema = ? AND table_name = ?"_s,
                   {database.toLower(), table.toLower()})
                   .rows;
        break;
    case Engine::SqlServer:
        // The catalogue views belong to each database; only the hospital's own are asked.
        if (!sqliteSchemas().contains(database, Qt::CaseInsensitive))
            throw platform::AppError(u"There is no hospital database named %1."_s.arg(database));
        rows =
            run(u"SELECT COLUMN_NAME AS name FROM %1.INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ?"_s.arg(
                    database),
                {table})
                .rows;
        break;
    }
    QStringList columns;
    for (int row = 0; row < rows.recordCount(); ++row)
        columns << rows.text(row, u"name");
    return columns;
}

} // namespace db
