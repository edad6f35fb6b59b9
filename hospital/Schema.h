#pragma once

namespace db {
class Connection;
}

namespace hospital {

// Creates the stand-in hospital tables (and, where the engine has them, the stored
// procedures) on a connection. Safe to run again on an existing database.
class Schema final
{
public:
    static void create(db::Connection& connection);
    static bool exists(db::Connection& connection);
};

} // namespace hospital
