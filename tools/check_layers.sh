#!/usr/bin/env bash
# Fails when an include breaks the house rules:
# - the game's layers include their own folder and the folders after them in
#   this order only:  app -> commands -> records -> views -> core -> console
# - a backend (a folder of platforms/) includes its own folder, console/ and
#   core/ only, and only app/, tests/, bench/ and fuzz/ include them;
# - curses only under platforms/terminal/, emscripten.h only under
#   platforms/web/ and app/web/.
# Usage: tools/check_layers.sh [SOURCE-ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
layers=(app commands records views core console)
curses_allowed='^platforms/terminal/'
emscripten_allowed='^(platforms/web|app/web)/'

rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

faults=0
fault() {
  echo "layers: $1" >&2
  faults=$((faults + 1))
}

includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }
system_includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$1"; }

while IFS= read -r file; do
  top=${file%%/*}
  own=$(rank "$top")
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" = "$included" ] && continue  # a system or same-folder header without a folder
    if [ "$target" = platforms ]; then
      case $top in
        app | platforms) ;;
        *) fault "$file includes $included: only app/ and the tests may use a backend" ;;
      esac
      # A backend uses its own folder of platforms/, never another backend's.
      if [ "$top" = platforms ] && [ "$(dirname "$file")" != "$(dirname "$included")" ]; then
        fault "$file includes $included, another backend's"
      fi
    elif [ "$top" = platforms ]; then
      case $target in
        console | core) ;;
        *) fault "$file includes $included: a backend includes console/ and core/ only" ;;
      esac
    else
      other=$(rank "$target")
      if [ "$other" -ge 0 ] && [ "$other" -lt "$own" ]; then
        fault "$file includes $included, from a layer above it"
      fi
    fi
  done < <(includes "$file")
  while IFS= read -r header; do
    if [[ $header =~ ^(n?curses|term|ncursesw/.*)\.h$ ]] && ! [[ $file =~ $curses_allowed ]]; then
      fault "$file includes curses outside the terminal backend"
    fi
    if [ "$header" = emscripten.h ] && ! [[ $file =~ $emscripten_allowed ]]; then
      fault "$file includes emscripten.h outside the browser's backend and start"
    fi
  done < <(system_includes "$file")
done < <(find "${layers[@]}" platforms -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ "$faults" -eq 0 ] || exit 1
echo "layers: every include keeps to the house rules"
