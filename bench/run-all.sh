#!/usr/bin/env bash
# Runs the benchmarks in a bin folder and prints one table of figures.
#   bench/run-all.sh <bin dir> [--json FILE] [options...]
# bench_futures_parse (Google Benchmark) runs first; its figure joins the table that
# bench_transport prints. With --json, FILE receives that table as JSON and FILE's stem plus
# .bench_futures_parse.json the parse benchmark's own output. Options starting with
# --benchmark_ go to the Google Benchmark programs, all others to bench_transport. The last
# line says how many targets were missed; with --check a missed target makes the exit code 1
# (without it the exit code is 0 whatever the figures).
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 <bin dir> [--json FILE] [--check] [options...]" >&2
    exit 2
fi
BIN=$1
shift

JSON=""
CHECK=0
GBENCH=()
TRANSPORT=()
while [ $# -gt 0 ]; do
    case $1 in
    --json)
        JSON=${2:?--json needs a file name}
        shift 2
        ;;
    --check)
        CHECK=1
        shift
        ;;
    --benchmark_*)
        GBENCH+=("$1")
        shift
        ;;
    *)
        TRANSPORT+=("$1")
        shift
        ;;
    esac
done

for exe in bench_futures_parse bench_transport; do
    if [ ! -x "$BIN/$exe" ]; then
        echo "no $exe in $BIN" >&2
        exit 1
    fi
done

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
PARSE_JSON=$SCRATCH/futures_parse.json
if [ -n "$JSON" ]; then
    PARSE_JSON=${JSON%.json}.bench_futures_parse.json
    TRANSPORT+=(--json "$JSON")
fi

start=$(date +%s)
echo "== bench_futures_parse"
"$BIN/bench_futures_parse" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    --benchmark_out="$PARSE_JSON" --benchmark_out_format=json "${GBENCH[@]}"
echo
echo "== bench_transport"
"$BIN/bench_transport" --futures-parse-json "$PARSE_JSON" "${TRANSPORT[@]}" |
    tee "$SCRATCH/transport.txt"
# bench_transport ends its table with "N target(s) missed; ...".
missed=$(sed -n 's/^\([0-9][0-9]*\) target(s) missed.*/\1/p' "$SCRATCH/transport.txt" | tail -n 1)
if [ -z "$missed" ]; then
    echo "bench_transport did not say how many targets were missed" >&2
    exit 1
fi
echo "The benchmarks took $(($(date +%s) - start)) s; $missed target(s) missed."
if [ "$CHECK" -eq 1 ] && [ "$missed" -gt 0 ]; then
    exit 1
fi
