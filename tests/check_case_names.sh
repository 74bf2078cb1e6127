#!/usr/bin/env bash
# Fails when a parameterised case of any test program is named by its index or shows its
# parameter as a dump of bytes: such names change from build to build.
set -euo pipefail
status=0
for program in "$@"; do
  listing=$("$program" --gtest_list_tests)
  if bad=$(grep -E '^  [^ ]*/[0-9]+( |$)|byte object' <<<"$listing"); then
    echo "$(basename "$program"): cases without a name of their own:"
    echo "$bad"
    status=1
  fi
done
exit $status
