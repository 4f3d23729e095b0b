# The layer check passes on the tree, and fails on a copy with an upward
# include planted, and on one with curses included outside the terminal backend.
set -euo pipefail
source_root=$1
check="$source_root/tools/check_layers.sh"
work=$(mktemp -d /tmp/grulk-layers.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
expect() {
  local want=$1 what=$2 dir=$3
  if bash "$check" "$dir" >/dev/null 2>"$work/err"; then got=pass; else got=fail; fi
  if [ "$got" = "$want" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what: $got" >&2; cat "$work/err" >&2; fi
}
copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  for folder in app commands records views core console; do cp -r "$source_root/$folder" "$work/tree/"; done
}

expect pass "the tree itself" "$source_root"
copy
echo '#include "views/PlayScreen.h"' >> "$work/tree/core/LevelGenerator.h"
expect fail "core including views" "$work/tree"
copy
echo '#include "app/ProgramFlow.h"' >> "$work/tree/commands/Combat.cpp"
expect fail "commands including app" "$work/tree"
copy
echo '#include <curses.h>' >> "$work/tree/views/PlayScreen.cpp"
expect fail "curses in a view" "$work/tree"
copy
echo '#include "records/Endings.h"' >> "$work/tree/commands/Combat.cpp"
expect pass "commands including records" "$work/tree"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
