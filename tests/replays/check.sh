# Replays every recording of the catalogue without a terminal and compares
# the screens, byte for byte, with the expected ones. (The replay itself
# refuses a game that saves other bytes than the recorded game saved.)
# Usage: check.sh GRULK
set -uo pipefail
grulk=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/grulk-replays.XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
for recording in "$here"/*.rec; do
  name=$(basename "${recording%.rec}")
  expected=${recording%.rec}.screens
  (cd "$work" && "$grulk" --replay "$recording" --screens > "$work/$name.screens" 2> "$work/$name.err")
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $name: replay status $status: $(cat "$work/$name.err")"
    failed=$((failed + 1))
    continue
  fi
  if ! cmp -s "$work/$name.screens" "$expected"; then
    echo "FAIL: $name: the screens differ; the first that differs, expected then replayed:"
    awk -v RS='\f\n' -v other="$work/$name.screens" '
      BEGIN { while ((getline screen < other) > 0) got[++n] = screen }
      { if ($0 != got[NR]) { print $0; print "-----"; print got[NR]; exit } }
      END { if (NR != n) print "(" NR " screens expected, " n " replayed)" }' "$expected"
    failed=$((failed + 1))
    continue
  fi
  if [ -n "$(ls -A "$work" | grep -v -E "\.(screens|err)$")" ]; then
    echo "FAIL: $name: the replay wrote files"
    failed=$((failed + 1))
    continue
  fi
  passed=$((passed + 1))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
