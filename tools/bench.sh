#!/usr/bin/env bash
# Runs every benchmark, each printing its figure beside its baseline of the same run: the host's
# benchmark programs of the test build, the front end's, and the end-to-end ones over the
# program a user runs (built here if it is not up to date). BENCH_IDLE_SECONDS shortens the idle
# measurements (60 s each by default).
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build-test/bench/bench_*; do
  [ -x "$b" ] && tools/with-display.sh "$b"
done
(cd web && npm run --silent bench)
tools/build.sh
export WICKMERE_BARE_WEBVIEW=$PWD/build-test/bench/bare_webview BARE_WEBVIEW=$PWD/build-test/bench/bare_webview
tools/with-display.sh bash -c 'cd e2e && npm run --silent bench && npm run --silent bench:idle &&
  npm run --silent bench:attached && npm run --silent footprint && npm run --silent bench:scan'
