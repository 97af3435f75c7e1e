#!/usr/bin/env bash
# Runs every benchmark executable (bench_*) in a bin folder.
#   bench/run-all.sh <bin dir> [--json FILE] [benchmark options...]
# With --json, each benchmark also writes its results as JSON to FILE with the benchmark's name
# put before the extension (results.json -> results.bench_futures_parse.json).
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 <bin dir> [--json FILE] [benchmark options...]" >&2
    exit 2
fi
BIN=$1
shift

JSON=""
PASS=()
while [ $# -gt 0 ]; do
    case $1 in
    --json)
        JSON=${2:?--json needs a file name}
        shift 2
        ;;
    *)
        PASS+=("$1")
        shift
        ;;
    esac
done

found=0
for exe in "$BIN"/bench_*; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    found=1
    name=$(basename "$exe")
    args=("${PASS[@]}")
    if [ -n "$JSON" ]; then
        stem=${JSON%.json}
        args+=("--benchmark_out=$stem.$name.json" "--benchmark_out_format=json")
    fi
    echo "== $name"
    "$exe" "${args[@]}"
done

if [ "$found" -eq 0 ]; then
    echo "no benchmarks (bench_*) in $BIN" >&2
    exit 1
fi
