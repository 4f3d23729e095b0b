# The layers hold: each planted fault fails to compile (the file's own
# compile command, from the build's compile_commands.json, with the line
# added) or fails tools/check_layers.sh on a copy of the tree; each allowed
# include passes both.
# Usage: layers_test.sh SOURCE-ROOT BUILD-DIR
set -euo pipefail
source_root=$(realpath "$1")
build=$(realpath "$2")
check="$source_root/tools/check_layers.sh"
work=$(mktemp -d /tmp/grulk-layers.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# The compile command of a source file, for a scratch file in its place.
compile_command() {
  python3 - "$build/compile_commands.json" "$source_root/$1" "$2" <<'PY'
import json, shlex, sys
commands, source, scratch = sys.argv[1:]
for entry in json.load(open(commands)):
    if entry["file"] == source:
        words = shlex.split(entry["command"])
        kept, skip = [], False
        for word in words:
            if skip:
                skip = False
            elif word in ("-o", "-c"):
                skip = True
            elif word != source:
                kept.append(word)
        print(shlex.join(kept + ["-fsyntax-only", scratch]))
        break
PY
}

# pass or fail: the file with the line added, compiled; "none" when this
# build does not compile the file.
compiled() {
  local file=$1 line=$2 command
  printf '#include "%s"\n%s\n' "$source_root/$file" "$line" > "$work/scratch.cpp"
  command=$(compile_command "$file" "$work/scratch.cpp")
  [ -n "$command" ] || { echo none; return; }
  if (cd "$work" && eval "$command") >"$work/compiler" 2>&1; then echo pass; else echo fail; fi
}

checked() {
  local file=$1 line=$2
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  (cd "$source_root" && cp -r --parents console core views records commands recording session stores board platforms programs \
    "$work/tree/")
  echo "$line" >> "$work/tree/$file"
  if bash "$check" "$work/tree" >/dev/null 2>"$work/check"; then echo pass; else echo fail; fi
}

expect() {
  local want=$1 what=$2 by_compiler=$3 by_check=$4 got=pass
  [ "$by_compiler" = fail ] || [ "$by_check" = fail ] && got=fail
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what: $got (compiler: $by_compiler, check: $by_check)" >&2
    cat "$work/compiler" "$work/check" 2>/dev/null >&2 || true
  fi
}

if bash "$check" "$source_root" >/dev/null 2>"$work/check"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "FAIL: the tree itself" >&2
  cat "$work/check" >&2
fi

# want | file the line is added to | the line | what it shows
while IFS='|' read -r want file line what; do
  rm -f "$work/compiler" "$work/check"
  expect "$want" "$what" "$(compiled "$file" "$line")" "$(checked "$file" "$line")"
done <<'ROWS'
fail|core/LevelGenerator.cpp|#include "views/PlayScreen.h"|core including views
fail|views/PlayScreen.cpp|#include "records/Endings.h"|views including records
fail|commands/Combat.cpp|#include "session/ProgramFlow.h"|commands including the session
pass|commands/Combat.cpp|#include "records/Endings.h"|commands including records
fail|console/Console.cpp|#include "core/GameState.h"|the console including core
fail|views/PlayScreen.cpp|#include "platforms/terminal/TerminalPlatform.h"|a view including the terminal backend
fail|core/LevelGenerator.cpp|#include "platforms/web/WebPlatform.h"|core including the web backend
fail|records/SavedGame.cpp|#include "platforms/terminal/DiskFiles.h"|records including the disk files
fail|console/Console.cpp|#include "recording/Recording.h"|the console including the recording
fail|session/Session.cpp|#include "platforms/terminal/TerminalPlatform.h"|the session including a backend
fail|session/Session.cpp|#include "platforms/terminal/DiskFiles.h"|the session including the disk files
fail|session/Session.cpp|#include "programs/terminal/ScoreFile.h"|the session including a program
pass|session/Session.cpp|#include "recording/Recording.h"|the session including the recording
pass|session/Session.cpp|#include "commands/CommandTurn.h"|the session including commands
fail|recording/Recording.cpp|#include "platforms/terminal/DiskFiles.h"|the recording including a backend
fail|recording/Recording.cpp|#include "views/PlayScreen.h"|the recording including a view
fail|recording/Recording.cpp|#include "session/Session.h"|the recording including the session
fail|commands/Combat.cpp|#include "recording/Recording.h"|commands including the recording
fail|platforms/terminal/TerminalPlatform.cpp|#include "recording/Recording.h"|the terminal backend including the recording
fail|platforms/terminal/DiskFiles.cpp|#include "core/GameState.h"|a backend including core
pass|platforms/terminal/DiskFiles.cpp|#include "console/Platform.h"|a backend including the console
pass|programs/terminal/TerminalRun.cpp|#include "platforms/terminal/TerminalPlatform.h"|the terminal program including its backend
fail|programs/terminal/TerminalRun.cpp|#include "platforms/web/WebPlatform.h"|the terminal program including the web backend
fail|views/PlayScreen.cpp|#include <curses.h>|curses in a view
fail|recording/Recording.cpp|#include <ncursesw/curses.h>|curses outside the terminal backend
fail|core/LevelGenerator.cpp|#include <emscripten.h>|emscripten.h in core
fail|session/Session.cpp|#include <emscripten.h>|emscripten.h in the session
fail|platforms/terminal/TerminalPlatform.cpp|#include <emscripten.h>|emscripten.h in the terminal backend
pass|programs/web/main.cpp|#include <emscripten.h>|emscripten.h in the browser's program
pass|board/SqliteDatabase.cpp|#include "stores/Sqlite.h"|the board including the stores' SQLite
fail|stores/SqliteStore.cpp|#include "board/Database.h"|the stores including the board
ROWS
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
