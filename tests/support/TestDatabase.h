#pragma once

#include "db/Connection.h"

#include <QTest>
#include <memory>

// Hospital databases for tests: every call gives a fresh database of its own, on
// SQLite (temporary files) or on the PostgreSQL server that ./test.sh starts
// (AR_TEST_PG holds its libpq options; without it PostgreSQL cases are skipped,
// unless AR_REQUIRE_PG is set, which makes them fail instead).
namespace testsupport {

enum class Content
{
    Empty,
    Demo
};

// Adds the column "engine" and one row per engine, named "<prefix>sqlite" and "<prefix>postgres".
void addEngineColumn();
void addEngineRows(const char* prefix = "");
// The column and the one row of a case that needs PostgreSQL alone.
void addPostgresRow();

// Skips (or fails) the current test when the engine cannot be reached here.
bool engineAvailable(db::Engine engine);
// True for a PostgreSQL case run in the SQLite entry of ctest (AR_TEST_ENGINE=sqlite).
bool misplacedEngineCase(db::Engine engine);

std::unique_ptr<db::Connection> freshDatabase(db::Engine engine, Content content = Content::Demo);

// The profile of the last fresh database (to open a second connection to it).
db::Profile lastProfile();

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
