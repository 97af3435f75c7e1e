#!/usr/bin/env bash
# Runs every fuzz target (fuzz_*) in a bin folder for a fixed time each, starting from its seed
# corpus, and prints the executions and coverage of each.
#   fuzz/run-all.sh <bin dir> [SECONDS] [libFuzzer options...]
# New inputs go to <bin dir>/../fuzz-corpus/<target>/ (the seeds under fuzz/corpus/ are not
# touched), crashes to <bin dir>/../fuzz-artifacts/. Exits non-zero when any target failed.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 <bin dir> [SECONDS] [libFuzzer options...]" >&2
    exit 2
fi
BIN=$(cd "$1" && pwd)
SECONDS_EACH=${2:-60}
shift $(($# >= 2 ? 2 : 1))
SEEDS=$(cd "$(dirname "$0")" && pwd)/corpus
WORK=$(dirname "$BIN")/fuzz-corpus
ARTIFACTS=$(dirname "$BIN")/fuzz-artifacts
mkdir -p "$WORK" "$ARTIFACTS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
found=0
for exe in "$BIN"/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    found=1
    name=$(basename "$exe")
    target=${name#fuzz_}
    mkdir -p "$WORK/$target"
    log="$ARTIFACTS/$target.log"
    echo "== $name (${SECONDS_EACH}s)"
    status=0
    "$exe" "$WORK/$target" "$SEEDS/$target" -max_total_time="$SECONDS_EACH" -timeout=20 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$ARTIFACTS/$target-" "$@" \
        >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    line=$(printf '%-18s %12s execs %6s edges %7s features' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}")
    if [ "$status" -ne 0 ]; then
        failed+=("$target")
        line="$line  FAILED (exit $status, see $log)"
        tail -40 "$log"
    fi
    echo "$line"
    summary+=("$line")
done

if [ "$found" -eq 0 ]; then
    echo "no fuzz targets (fuzz_*) in $BIN" >&2
    exit 1
fi
echo "== summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
