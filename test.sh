#!/usr/bin/env bash
# Builds everything and runs the whole test suite against SQLite and a throwaway
# PostgreSQL server and a private print queue. Exit code 0 only when every test passed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
eval "$(scripts/pg-server.sh start)"
trap 'scripts/pg-server.sh stop "$AR_PG_DIR"' EXIT
eval "$(scripts/cups-server.sh start)"
trap 'scripts/pg-server.sh stop "$AR_PG_DIR"; scripts/cups-server.sh stop "$AR_CUPS_DIR"' EXIT
export AR_REQUIRE_PG=1 AR_REQUIRE_CUPS=1 QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2
