#!/usr/bin/env bash
# Fails when an include runs against the order of the layers, or when curses
# is included outside the terminal backend. A file may include its own folder
# and the folders after it in this order:
#   app -> commands -> records -> views -> core -> console
# Tests, benchmarks and the fuzz target may include anything.
# Usage: tools/check_layers.sh [SOURCE-ROOT]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
layers=(app commands records views core console)
curses_allowed='^console/Terminal(Platform|Signals)\.(cpp|h)$'

rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

faults=0
for folder in "${layers[@]}"; do
  [ -d "$folder" ] || continue
  own=$(rank "$folder")
  while IFS= read -r file; do
    while IFS= read -r included; do
      target=${included%%/*}
      [ "$target" = "$included" ] && continue  # a system or same-folder header without a folder
      other=$(rank "$target")
      if [ "$other" -ge 0 ] && [ "$other" -lt "$own" ]; then
        echo "layers: $file includes $included, from a layer above it" >&2
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](n?curses|term|ncursesw/[^>"]*)\.h[>"]' "$file" &&
       ! [[ $file =~ $curses_allowed ]]; then
      echo "layers: $file includes curses outside the terminal backend" >&2
      faults=$((faults + 1))
    fi
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done
[ "$faults" -eq 0 ] || exit 1
echo "layers: every include runs down the layers"
