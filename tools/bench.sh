#!/usr/bin/env bash
# Runs every benchmark program that the build made.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/bench/bench_*; do
  [ -x "$b" ] && tools/with-display.sh "$b"
done
