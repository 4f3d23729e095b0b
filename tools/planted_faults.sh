#!/usr/bin/env bash
# Plants each fault of a table (tools/planted_faults.tsv) in a scratch copy
# of the tree, rebuilds what changed, and runs the unit tests and the
# catalogue of recorded games against it; the fault is then taken out again.
# Fails when a fault builds and passes every test (naming it), when its text
# is not found exactly once, or when it does not build. The source tree is
# only read: the copy and its one build folder live under /tmp and are
# removed at the end.
# Usage: tools/planted_faults.sh [-j JOBS] [-t TABLE] [-s SOURCE] [NAME...]
#   NAME...  plant only the faults of these names
set -uo pipefail
shopt -u patsub_replacement 2>/dev/null || true  # an & in a fault is an &

here=$(cd "$(dirname "$0")" && pwd)
jobs=2
table=$here/planted_faults.tsv
source=$(dirname "$here")
while getopts j:t:s: option; do
  case $option in
    j) jobs=$OPTARG ;;
    t) table=$(realpath "$OPTARG") ;;
    s) source=$(realpath "$OPTARG") ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
only=("$@")

# The unit tests that wait on locks held by another process, on a stalled
# reader, or on many processes keeping games at once: they test the file door
# and the kept games' store, where no fault of the table is planted, and take
# twenty seconds of every run.
slow_tests=FileDoorTest.ALockHeldElsewhereNeverHoldsTheGame:FileDoorTest.TheScoreListReadsEveryLine
slow_tests+=:SavedGameTest.AFileLockedByAnotherProgramIsRefused:FileDoorTest.AWriteToAReaderThatTakesNothingEnds
slow_tests+=:KeptGamesTest.EightGamesEndingTogetherAreAllKept:KeptGamesTest.WritersKilledInALoopLoseNothingTheyTold
slow_tests+=:KeptGamesTest.EachFaultOfTheStoreIsToldAndWhatIsNotOursLeft
test_timeout=60

work=$(mktemp -d /tmp/grulk-faults.XXXXXX)
# A build or a test runs in the background, so that a signal stops it at
# once and the copy goes with the script.
child=0
trap 'rm -rf "$work"' EXIT
trap '[ "$child" -ne 0 ] && kill "$child" 2>/dev/null && wait "$child"; exit 130' INT TERM HUP
in_background() {
  "$@" &
  child=$!
  wait "$child"
  local status=$?
  child=0
  return $status
}
src=$work/src build=$work/build run=$work/run
mkdir -p "$src" "$run"
started=$SECONDS

say() { printf '%4ds  %s\n' $((SECONDS - started)) "$*"; }

copy_tree() {
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
      (cd "$source" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
      tar -C "$source" --null -T - -cf - | tar -C "$src" -xf -
  else
    tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . | tar -C "$src" -xf -
  fi
}

build() { in_background ninja -C "$build" -j "$jobs" grulk grulk_unit_tests >"$work/build.log" 2>&1; }

# failed: empty when every test passes, otherwise the stage that failed.
run_tests() {
  failed=
  if ! in_background env -C "$run" timeout "$test_timeout" "$build/tests/grulk_unit_tests" --gtest_brief=1 \
    --gtest_fail_fast --gtest_filter="-$slow_tests" >"$work/tests.log" 2>&1; then
    failed=unit
  elif ! in_background timeout "$test_timeout" bash "$src/tests/replays/check.sh" "$build/grulk" \
    >"$work/tests.log" 2>&1; then
    failed=replays
  fi
}

# The table's lines: name, file, text, replacement ("\n" is a line break).
names=() files=() froms=() tos=()
while IFS= read -r line || [ -n "$line" ]; do
  [[ -z $line || $line == '#'* ]] && continue
  name=${line%%$'\t'*} rest=${line#*$'\t'}
  file=${rest%%$'\t'*} rest=${rest#*$'\t'}
  from=${rest%%$'\t'*} to=${rest#*$'\t'}
  if [ "$to" = "$rest" ]; then
    echo "planted faults: $name: a line needs four fields separated by tabs" >&2
    exit 1
  fi
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  names+=("$name") files+=("$file") froms+=("${from//\\n/$'\n'}") tos+=("${to//\\n/$'\n'}")
done <"$table"
[ ${#names[@]} -gt 0 ] || { echo "planted faults: no fault to plant" >&2; exit 1; }

copy_tree

# A file's whole text, its trailing line breaks kept.
contents() {
  local text
  text=$(cat "$1" && printf x)
  printf '%s' "${text%x}"
}

# Every text must be found once, so that the table stays true to the code.
problems=()
for i in "${!names[@]}"; do
  path=$src/${files[i]}
  if [ ! -f "$path" ]; then
    problems+=("${names[i]}: no file ${files[i]}")
    continue
  fi
  text=$(contents "$path" && printf x) && text=${text%x}
  others=${text//"${froms[i]}"/}
  count=$(((${#text} - ${#others}) / ${#froms[i]}))
  [ "$count" -eq 1 ] || problems+=("${names[i]}: its text is found $count times in ${files[i]}")
done
if [ ${#problems[@]} -gt 0 ]; then
  printf 'planted faults: %s\n' "${problems[@]}" >&2
  exit 1
fi

say "building the copy of $source in $build (-j $jobs)"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DGRULK_WERROR=ON \
  -DGRULK_TESTS=ON -DGRULK_BENCHMARKS=OFF >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  exit 1
}
build || { cat "$work/build.log" >&2; exit 1; }
run_tests
if [ -n "$failed" ]; then
  echo "planted faults: the $failed tests fail without a fault:" >&2
  cat "$work/tests.log" >&2
  exit 1
fi
say "the tests pass without a fault; planting ${#names[@]}"

missed=() broken=()
for i in "${!names[@]}"; do
  path=$src/${files[i]}
  cp "$path" "$work/original"
  text=$(contents "$path" && printf x) && text=${text%x}
  printf '%s' "${text/"${froms[i]}"/"${tos[i]}"}" >"$path"
  if ! build; then
    say "DOES NOT BUILD  ${names[i]}"
    tail -20 "$work/build.log"
    broken+=("${names[i]}")
  else
    run_tests
    if [ -n "$failed" ]; then
      say "caught by $failed  ${names[i]}"
    else
      say "MISSED  ${names[i]}  (${files[i]})"
      missed+=("${names[i]}")
    fi
  fi
  cp "$work/original" "$path"  # a new time stamp: the next build takes the fault out
done

status=0
if [ ${#broken[@]} -gt 0 ]; then
  echo "planted faults: these do not build: ${broken[*]}" >&2
  status=1
fi
if [ ${#missed[@]} -gt 0 ]; then
  echo "planted faults: no test catches ${missed[*]}" >&2
  status=1
fi
[ $status -eq 0 ] && say "every one of the ${#names[@]} faults is caught"
exit $status
