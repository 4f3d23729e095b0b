#!/usr/bin/env bash
# The layers are CMake targets: a file finds only the headers of the targets
# its own links, so an include from a layer above fails to compile. This check
# keeps what the compiler cannot see, system headers out of their place:
# - curses only under platforms/terminal/;
# - emscripten.h only under platforms/web/ and programs/web/.
# Usage: tools/check_layers.sh [SOURCE-ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
curses_allowed='^platforms/terminal/'
emscripten_allowed='^(platforms/web|programs/web)/'

faults=0
fault() {
  echo "layers: $1" >&2
  faults=$((faults + 1))
}

system_includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$1"; }

while IFS= read -r file; do
  while IFS= read -r header; do
    if [[ $header =~ ^(n?curses|term|ncursesw/.*)\.h$ ]] && ! [[ $file =~ $curses_allowed ]]; then
      fault "$file includes curses outside the terminal backend"
    fi
    if [ "$header" = emscripten.h ] && ! [[ $file =~ $emscripten_allowed ]]; then
      fault "$file includes emscripten.h outside the browser's backend and program"
    fi
  done < <(system_includes "$file")
done < <(find console core views records commands recording session stores board platforms programs \
  -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ "$faults" -eq 0 ] || exit 1
echo "layers: curses and emscripten.h keep to their places"
