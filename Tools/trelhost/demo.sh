#!/usr/bin/env bash
# The demo: trelhost against the stand-in bin indexer on the example project.
#   demo.sh <bin dir> <project dir>
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: demo.sh <bin dir> <project dir>" >&2
    exit 2
fi
BIN=$(cd "$1" && pwd)
# Shown as the reader would type it from where the demo was started.
PROJECT=$(realpath --relative-to=. "$2")
QUERY=harbour

# The service's local socket lives in a folder of the demo's own, so a service that some other
# program started is never the one that answers.
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

run() {
    echo "\$ trelhost $*"
    "$BIN/trelhost" "$@"
    echo
}

run info
run --project "$PROJECT" search "$QUERY"
run --project "$PROJECT" stats
