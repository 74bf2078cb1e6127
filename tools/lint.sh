#!/usr/bin/env bash
# Formatting and type checks: clang-format for C++, Prettier and svelte-check for the front end.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror
(cd web && npm run --silent lint && npm run --silent check)
