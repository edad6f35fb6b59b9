#pragma once

#include "db/Engine.h"

#include <QStringList>

namespace db {
class Connection;
}

namespace hospital {

// Creates the stand-in hospital tables (and, where the engine has them, the stored
// procedures) on a connection, then the program's own tables. Safe to run again on an
// existing database.
class Schema final
{
public:
    static void create(db::Connection& connection);
    // The program's own tables, indexes, grants and triggers only (hospital/sql/own/
    // <feature>.<engine>.sql): what an existing hospital database takes without any
    // of its own tables or rows being touched.
    static void upgrade(db::Connection& connection);
    static QStringList ownScripts(db::Engine engine);
    // Gives the program's runtime role what the nursing station needs and takes away the
    // rest (hospital/sql/runtime.<engine>.sql), run by the owner of the tables. The role
    // must exist; SQLite has no roles.
    static void grantRuntime(db::Connection& connection, const QString& role);
    static bool exists(db::Connection& connection);
};

} // namespace hospital
