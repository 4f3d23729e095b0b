# --replay FILE --asciicast: every recording of the catalogue as an
# asciicast, rendered by a terminal emulator (pyte), shows the screens of
# --screens in order, in the game's colours; and the option's usage errors.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)

python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyte' 2> /dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "skipped: no python3-pyte"; exit 0; }

for mistake in "--asciicast" "--asciicast --seed 1" "--replay x --screens --asciicast" "--replay x --asciicast=yes"; do
  status=0
  # shellcheck disable=SC2086
  "$GRULK" $mistake > "$WORK/out" 2> "$WORK/err" < /dev/null || status=$?
  [ "$status" = 2 ] || fail "$mistake: status $status"
  [ -s "$WORK/out" ] && fail "$mistake: wrote to standard output"
  grep -qx "Try 'grulk --help' for more information." "$WORK/err" || fail "$mistake: no hint"
done

names=()
for recording in "$here"/../replays/*.rec; do
  name=$WORK/$(basename "${recording%.rec}")
  "$GRULK" --replay "$recording" --asciicast > "$name.cast" 2> "$name.err" < /dev/null ||
    fail "$(basename "$recording"): --asciicast status $?: $(cat "$name.err")"
  "$GRULK" --replay "$recording" --screens > "$name.screens" 2> /dev/null < /dev/null ||
    fail "$(basename "$recording"): --screens status $?"
  names+=("$name")
done
[ "${#names[@]}" -gt 0 ] || fail "no recordings in the catalogue"
"$python" "$here/cast_screens.py" "${names[@]}"
