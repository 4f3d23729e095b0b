#!/usr/bin/env bash
# Runs the tests of a CMake preset and prints one line a stage (a label:
# unit, soak, replays, e2e, checks, web) and the output of every test that
# fails, in full; nothing of the tests that pass.
# Usage: tools/run-tests.sh PRESET JOBS
set -uo pipefail
preset=$1
jobs=$2
log=$(mktemp /tmp/grulk-tests.XXXXXX)
trap 'rm -f "$log"' EXIT
ctest --preset "$preset" -j "$jobs" --output-on-failure >"$log" 2>&1
status=$?
awk '
  /^Test project / || /^ *Start +[0-9]+: / || /Test +#[0-9]+: .* +Passed +/ || /^$/ { next }
  /^Label Time Summary:/ { labels = 1; next }
  labels && /^Total Test time/ { labels = 0; print "tests: " total ", " $0; next }
  labels { sub(/^ */, ""); sub(/ *= */, ": "); print "  " $0; next }
  /tests passed, .* tests failed out of/ { total = $0; next }
  { print }
' "$log"
exit "$status"
