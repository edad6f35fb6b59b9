#pragma once

#include "db/Connection.h"

#include <QTest>
#include <memory>

// Hospital databases for tests: every call gives a fresh database of its own, on
// SQLite (temporary files) or on the PostgreSQL server that ./test.sh starts
// (AR_TEST_PG holds its libpq options; without it PostgreSQL cases are skipped,
// unless AR_REQUIRE_PG is set, which makes them fail instead).
namespace testsupport {

enum class Content { Empty, Demo };

// Adds the column "engine" and one row per engine, named "<prefix>sqlite" and "<prefix>postgres".
void addEngineColumn();
void addEngineRows(const char* prefix = "");

// Skips (or fails) the current test when the engine cannot be reached here.
bool engineAvailable(db::Engine engine);

std::unique_ptr<db::Connection> freshDatabase(db::Engine engine, Content content = Content::Demo);

// The profile of the last fresh database (to open a second connection to it).
db::Profile lastProfile();

} // namespace testsupport

#define AR_REQUIRE_ENGINE(engine)                                                                         \
    do {                                                                                                  \
        if (!testsupport::engineAvailable(engine)) {                                                      \
            if (qEnvironmentVariableIsSet("AR_REQUIRE_PG"))                                               \
                QFAIL("PostgreSQL is required (AR_REQUIRE_PG) but AR_TEST_PG is not set");                \
            QSKIP("PostgreSQL test server not configured (set AR_TEST_PG, as ./test.sh does)");           \
        }                                                                                                 \
    } while (false)
