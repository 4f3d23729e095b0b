#!/usr/bin/env bash
# Makes the catalogue's recordings again from their key scripts (and the one
# played in tmux), and their expected screens from the replays. Run it from a
# build folder after a change that is meant to change the game:
#   bash ../tests/replays/refresh.sh .
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
for keys in "$here"/*.keys; do
  name=${keys%.keys}
  read -r -a args < "$name.args"
  "$build/tests/make_recording" "${args[0]}" "$keys" "$name.rec" "${args[@]:1}"
done
bash "$here/record_in_tmux.sh" "$build/grulk" "$build/tests/run_and_report" "$here/save_load_printout.rec"
for recording in "$here"/*.rec; do
  "$build/grulk" --replay "$recording" --screens > "${recording%.rec}.screens" 2>/dev/null
done
echo "refreshed: $(ls "$here"/*.rec | wc -l) recordings"
