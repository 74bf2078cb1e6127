#!/usr/bin/env bash
# Builds everything and runs every test suite: lint, host unit and integration tests (CTest),
# the front end's unit tests (Vitest) and browser tests (Playwright on Chromium), and the
# end-to-end tests of the real program (WebKitWebDriver under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh

jobs=$(nproc)

echo "== lint"
tools/lint.sh

echo "== build"
# The test build (build-test/) holds the host tests and the program with its fault-injection
# switch; the end-to-end tests drive the program a user runs (build/), which `make run` then
# finds up to date.
tools/build.sh test
tools/build.sh

echo "== host tests"
tools/with-display.sh ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300

echo "== fuzz targets (a short run of each)"
tools/fuzz.sh

echo "== front-end unit tests"
(cd web && npm run --silent test:unit)

echo "== front-end browser tests"
WICKMERE_PREVIEW_PORT=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
export WICKMERE_PREVIEW_PORT
(cd web && npm run --silent test:browser)

echo "== end-to-end tests"
WICKMERE_FAULT_BINARY=$PWD/build-test/wickmere tools/with-display.sh bash -c 'cd e2e && npm test'

echo "== Windows tree (cross-built with mingw-w64, tests under wine)"
tools/build.sh windows
tools/test-windows.sh

echo "== up to date for make run"
# Running after testing must find nothing to build.
work=$(tools/build.sh 2>&1 | grep -v -e 'Re-checking globbed directories' -e '^ninja: no work to do' || true)
if [ -n "$work" ]; then
  echo "make run would build again after make test:" >&2
  echo "$work" >&2
  exit 1
fi
