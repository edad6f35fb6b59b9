#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ (clang when installed, which also builds the fuzzing programs for
# scripts/fuzz.sh) and runs the whole test suite there, against SQLite and a throwaway
# PostgreSQL server. Exit code 0 only when every test passed without a report.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-sanitize
if [ ! -f "$dir/build.ninja" ]; then
    options=(-DAR_SANITIZE=ON)
    if command -v clang++ >/dev/null; then
        options+=(-DCMAKE_CXX_COMPILER=clang++ -DAR_FUZZ=ON)
    fi
    command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
fi
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# --build-only [TARGET...] builds just those targets (all when none is named) and stops.
if [ "${1:-}" = "--build-only" ]; then
    shift
    cmake --build "$dir" -j"$(nproc)" ${1:+--target "$@"}
    exit 0
fi
cmake --build "$dir" -j"$(nproc)"
eval "$(scripts/pg-server.sh start)"
trap 'scripts/pg-server.sh stop "$AR_PG_DIR"' EXIT
# Leaks are not checked: Qt's plugins and fontconfig keep their caches to the end on purpose.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export AR_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j2
