#!/usr/bin/env bash
# Builds the front end, then the host with the front end packed inside.
#   tools/build.sh          the program a user runs: build/wickmere, optimised, without the
#                           fault-injection switch, its debug information split off into
#                           build/wickmere.debug; only the program is built
#   tools/build.sh test     the test build in build-test/: every test and benchmark, warnings
#                           as errors, the fault-injection switch compiled in
#   tools/build.sh windows  the Windows tree in build-windows/, cross-built with mingw-w64: the
#                           subsystems with their Win32 back ends and their tests (run under wine
#                           by tools/test-windows.sh); the Windows web-view shell is not built
# The two live in folders of their own, so building one never reconfigures the other.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-program}
jobs=${WICKMERE_JOBS:-$(nproc)}

case "$kind" in
  windows)
    IFS=';' read -r sodium curl httplib zip sndfile < <(tools/windows-deps.sh | tail -n 1)
    cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DWICKMERE_WERROR=ON \
      -DWICKMERE_MINGW_SODIUM="$sodium" -DWICKMERE_MINGW_CURL="$curl" -DWICKMERE_MINGW_HTTPLIB="$httplib" \
      -DWICKMERE_MINGW_ZIP="$zip" -DWICKMERE_MINGW_SNDFILE="$sndfile" >/dev/null
    cmake --build build-windows -j "$jobs"
    exit 0
    ;;
esac

tools/build-web.sh

case "$kind" in
  program)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
      -DWICKMERE_WERROR=OFF -DWICKMERE_TEST_FAULTS=OFF -DWICKMERE_SPLIT_DEBUG=ON >/dev/null
    cmake --build build -j "$jobs" --target wickmere
    ;;
  test)
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
      -DWICKMERE_WERROR=ON -DWICKMERE_TEST_FAULTS=ON >/dev/null
    cmake --build build-test -j "$jobs"
    ;;
  *)
    echo "usage: tools/build.sh [program|test|windows]" >&2
    exit 2
    ;;
esac
