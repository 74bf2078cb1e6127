#!/usr/bin/env bash
# Builds the fuzz targets with clang (sanitizers on) in build-fuzz/ and runs each for a fixed
# number of inputs, starting from its seeds in fuzz/seeds/<name>/. A crash, a leak or undefined
# behaviour fails the run and leaves the input that caused it in build-fuzz/findings/.
#   tools/fuzz.sh                 the short run of the test command
#   FUZZ_RUNS=-1 FUZZ_SECONDS=300 tools/fuzz.sh envelope    five minutes on one target
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${FUZZ_RUNS:-3000}
seconds=${FUZZ_SECONDS:-0}
cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}

mkdir -p build-fuzz
# No front end: the targets never serve it, so the placeholder page (and its warning) will do.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_CXX_COMPILER="$cxx" -DWICKMERE_FUZZ=ON -DBUILD_TESTING=OFF \
  -DWICKMERE_WEB_BUILD="$PWD/build-fuzz/no-front-end" >build-fuzz/configure.log 2>&1 ||
  { cat build-fuzz/configure.log >&2; exit 1; }
cmake --build build-fuzz --target fuzz_all -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target in fuzz/: one source file each.
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  start=$(date +%s%N)
  # New inputs go to a scratch folder, never into the committed seeds.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$t" -runs="$runs" -max_total_time="$seconds" -max_len=200000 -seed=1 \
    -artifact_prefix="build-fuzz/findings/$t-" -print_final_stats=0 "$corpus" "fuzz/seeds/$t" \
    >"build-fuzz/findings/$t.log" 2>&1; then
    tail -n 40 "build-fuzz/findings/$t.log" >&2
    rm -rf "$corpus"
    echo "fuzz target $t failed; see build-fuzz/findings/" >&2
    exit 1
  fi
  rm -rf "$corpus"
  printf 'fuzz %-12s clean, %d ms\n' "$t" $((($(date +%s%N) - start) / 1000000))
done
