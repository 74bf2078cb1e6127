#!/usr/bin/env bash
# Runs the Windows tree's tests (build-windows/, from `tools/build.sh windows`) under wine, in a
# fresh wine prefix that is removed afterwards, on an X display (some tests open windows).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(mktemp -d)
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# No debugger: a program that faults on purpose (the crash hook's test) must simply end.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# The prefix is made once, before the tests run side by side in it.
wineboot --init >/dev/null 2>&1
wineserver -w
tools/with-display.sh ctest --test-dir build-windows --output-on-failure -j "${WICKMERE_JOBS:-$(nproc)}" --timeout 300
