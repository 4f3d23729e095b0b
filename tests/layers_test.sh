# The layer check passes on the tree, and fails on a copy with each rule's
# fault planted: an upward include, a backend used by the game, a backend
# using the game, curses or emscripten.h out of their place.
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

expect pass "the tree itself" "$source_root"

# want | file the line is added to | the line | what it shows
while IFS='|' read -r want file line what; do
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  for folder in app commands records views core console platforms; do cp -r "$source_root/$folder" "$work/tree/"; done
  echo "$line" >> "$work/tree/$file"
  expect "$want" "$what" "$work/tree"
done <<'EOF'
fail|core/LevelGenerator.h|#include "views/PlayScreen.h"|core including views
fail|commands/Combat.cpp|#include "app/ProgramFlow.h"|commands including app
pass|commands/Combat.cpp|#include "records/Endings.h"|commands including records
fail|views/PlayScreen.cpp|#include "platforms/terminal/TerminalPlatform.h"|a view including the terminal backend
fail|core/LevelGenerator.cpp|#include "platforms/web/WebPlatform.h"|core including the web backend
fail|records/SavedGame.cpp|#include "platforms/terminal/DiskFiles.h"|records including the disk files
fail|console/Console.cpp|#include "platforms/Recording.h"|the console including a backend
pass|app/Session.cpp|#include "platforms/Recording.h"|app including a backend
fail|platforms/Recording.cpp|#include "views/PlayScreen.h"|a backend including a view
fail|platforms/ScriptedPlatform.h|#include "platforms/terminal/DiskFiles.h"|a backend including another backend
fail|platforms/terminal/TerminalPlatform.cpp|#include "platforms/Recording.h"|the terminal backend including the recording
pass|platforms/web/WebPlatform.cpp|#include "core/GameState.h"|a backend including core
fail|views/PlayScreen.cpp|#include <curses.h>|curses in a view
fail|platforms/Recording.cpp|#include <ncursesw/curses.h>|curses in a backend other than the terminal
fail|core/LevelGenerator.cpp|#include <emscripten.h>|emscripten.h in core
fail|platforms/terminal/TerminalPlatform.cpp|#include <emscripten.h>|emscripten.h in the terminal backend
pass|app/web/main.cpp|#include <emscripten.h>|emscripten.h in the browser's start
EOF
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
