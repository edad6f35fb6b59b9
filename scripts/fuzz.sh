#!/usr/bin/env bash
# Fuzzes every target of fuzz/ for SECONDS each (default 60) with libFuzzer, starting
# from its corpus in fuzz/corpus/<target>/. New interesting inputs stay in
# build-sanitize/fuzz-work/<target>/; a crash, hang or sanitizer report is written to
# fuzz/findings/ and the script fails: mend it, then move the input into the corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang is not installed; the fuzz targets' regression runs are part of ctest" >&2
    exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
scripts/sanitize.sh --build-only "${targets[@]}"
mkdir -p fuzz/findings
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
    work=build-sanitize/fuzz-work/$t
    mkdir -p "$work"
    # Report layouts get room for megabyte texts; every other input stays small.
    max_len=4096
    [ "$t" = fuzz_reportlayout ] && max_len=1100000
    [ "$t" = fuzz_storedimage ] && max_len=65536
    [ "$t" = fuzz_reportfile ] && max_len=32768
    echo "== $t: $seconds s"
    if ! "build-sanitize/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$max_len" \
        -artifact_prefix="fuzz/findings/$t-" -print_final_stats=1 "$work" "fuzz/corpus/$t" 2>"$work.log"; then
        status=1
        echo "   FOUND something: see $work.log and fuzz/findings/"
    fi
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work.log" | sed 's/^/   /' || true
done
exit $status
