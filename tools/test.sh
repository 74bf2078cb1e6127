#!/usr/bin/env bash
# Builds everything and runs every test suite: lint, host unit and integration tests (CTest),
# the front end's unit tests (Vitest) and browser tests (Playwright on Chromium), and the
# end-to-end tests of the real program (WebKitWebDriver under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh

jobs=$(nproc)
export WICKMERE_WERROR=ON

echo "== lint"
tools/lint.sh

echo "== build"
tools/build.sh

echo "== host tests"
tools/with-display.sh ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== fuzz targets (a short run of each)"
tools/fuzz.sh

echo "== front-end unit tests"
(cd web && npm run --silent test:unit)

echo "== front-end browser tests"
WICKMERE_PREVIEW_PORT=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })')
export WICKMERE_PREVIEW_PORT
(cd web && npm run --silent test:browser)

echo "== end-to-end tests"
tools/with-display.sh bash -c 'cd e2e && npm test'
