#!/usr/bin/env bash
# Builds and starts the program; without a display it starts a virtual one first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh
exec tools/with-display.sh --announce build/wickmere "$@"
