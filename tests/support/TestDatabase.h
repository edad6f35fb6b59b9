#pragma once

#include "db/Connection.h"

#include <QDateTime>
#include <QTest>
#include <array>
#include <memory>
#include <utility>

// Hospital databases for tests: every call gives a fresh database of its own, on
// SQLite (temporary files) or on the PostgreSQL server that ./test.sh starts
// (AR_TEST_PG holds its libpq options; without it PostgreSQL cases are skipped,
// unless AR_REQUIRE_PG is set, which makes them fail instead). On PostgreSQL the tables
// belong to a role that is no superuser (AR_TEST_PG_OWNER, as hospital-admin's role), and
// the program's runtime role (AR_TEST_PG_RUNTIME) holds the grants hospital-admin gives it;
// scripts/pg-server.sh makes both roles.
namespace testsupport {

enum class Content
{
    Empty,
    Demo
};

// Who a fresh database's connection logs in as: the owner of the tables (fixtures), the
// role the program runs as, or the server's administrator (a superuser: for tests that
// make roles of their own). SQLite has no roles: all are the files' owner.
enum class Role
{
    Owner,
    Runtime,
    Administrator
};

// Each engine with the name its rows carry, for tables that name their rows themselves.
inline constexpr std::array<std::pair<const char*, db::Engine>, 2> Engines{
    {{"sqlite", db::Engine::SQLite}, {"postgres", db::Engine::PostgreSQL}}};

// Adds the column "engine" and one row per engine, named "<prefix>sqlite" and "<prefix>postgres".
void addEngineColumn();
void addEngineRows(const char* prefix = "");
// The column and the one row of a case that needs PostgreSQL alone.
void addPostgresRow();

// Skips (or fails) the current test when the engine cannot be reached here.
bool engineAvailable(db::Engine engine);
// True for a PostgreSQL case run in the SQLite entry of ctest (AR_TEST_ENGINE=sqlite).
bool misplacedEngineCase(db::Engine engine);

std::unique_ptr<db::Connection> freshDatabase(db::Engine engine, Content content = Content::Demo,
                                              Role role = Role::Owner);

// The profile of the last fresh database, as the role asked for (to open a second connection to it).
db::Profile lastProfile();

// A fresh database for the program to run on as the runtime role (lastProfile() names that
// role); the connection returned is the tables' owner's, for the test's own data and checks.
std::unique_ptr<db::Connection> freshForProgram(db::Engine engine, Content content = Content::Demo);

// Fixes the program's clock at `at` (an invalid one: the system's again) and, on PostgreSQL,
// the log-in's clock of the last fresh database, which goes by the server's time and not the
// workstation's. Only the tables' owner can set the server's: the runtime role cannot.
void setClock(const QDateTime& at);

// A connection to the last fresh database as the owner of its tables: for the fixtures and
// checks that the program's role may not write or read.
std::unique_ptr<db::Connection> ownerConnection();

} // namespace testsupport

// Under ctest a program runs once per engine (cmake/RunEngineRows.cmake picks the cases whose data
// tag names "postgres"): a PostgreSQL case without such a tag would run, or skip, in the SQLite entry.
#define AR_REQUIRE_ENGINE(engine)                                                                            \
    do {                                                                                                     \
        if (testsupport::misplacedEngineCase(engine))                                                        \
            QFAIL("a PostgreSQL case needs a data row tagged \"postgres\" to run in the postgres entry");    \
        if (!testsupport::engineAvailable(engine)) {                                                         \
            if (qEnvironmentVariableIsSet("AR_REQUIRE_PG"))                                                  \
                QFAIL("PostgreSQL is required (AR_REQUIRE_PG) but AR_TEST_PG is not set");                   \
            QSKIP("PostgreSQL test server not configured (set AR_TEST_PG, as ./test.sh does)");              \
        }                                                                                                    \
    } while (false)
