#!/usr/bin/env bash
# Runs every benchmark program of the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build-test/bench/bench_*; do
  [ -x "$b" ] && tools/with-display.sh "$b"
done
(cd web && npm run --silent bench)
