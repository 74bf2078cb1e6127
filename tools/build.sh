#!/usr/bin/env bash
# Builds the front end, then the host with the front end packed inside: build/wickmere.
set -euo pipefail
cd "$(dirname "$0")/.."
(cd web && npm run --silent build)
cmake -S . -B build -G Ninja -DWICKMERE_WERROR="${WICKMERE_WERROR:-OFF}" \
  -DWICKMERE_TEST_FAULTS="${WICKMERE_TEST_FAULTS:-ON}" >/dev/null
cmake --build build -j "$(nproc)"
