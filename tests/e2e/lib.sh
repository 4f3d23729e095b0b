# Helpers for end-to-end tests: the real grulk in a private tmux server at 80x25.
# Each test script sources this with the paths of the grulk binary and of
# run_and_report (which tells how a program ended, as its parent sees it).
set -euo pipefail
export LC_ALL=C.UTF-8  # so that bash counts columns in characters

GRULK=$(realpath "$1")
REPORT=$(realpath "$2")
WORK=$(mktemp -d /tmp/grulk-e2e.XXXXXX)
# The user's folders (scores, games saved at a hang-up) are the test's own.
export HOME=$WORK/home XDG_STATE_HOME=$WORK/state XDG_DATA_HOME=$WORK/data
mkdir -p "$HOME"
SOCKET="grulk-e2e-$$-$RANDOM"
TMUX_CMD=(tmux -u -L "$SOCKET" -f /dev/null)

cleanup() {
  "${TMUX_CMD[@]}" kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# A shell in an 80x25 pane, in the work folder, ready for send-keys.
start_shell() {
  local lang=${1:-C.UTF-8} term=${2:-}
  "${TMUX_CMD[@]}" new-session -d -x 80 -y 25 -c "$WORK" \
    "env HOME=$HOME XDG_STATE_HOME=$XDG_STATE_HOME XDG_DATA_HOME=$XDG_DATA_HOME LANG=$lang LC_ALL=$lang PS1='$ ' ${term:+TERM=$term} bash --norc --noprofile"
  "${TMUX_CMD[@]}" set -g remain-on-exit-format "" >/dev/null 2>&1 || true
  wait_for '$' 5
}

# Runs grulk in the shell; its exit status lands in $WORK/status (128 + N for
# a signal), "exit N" or "signal N" in $WORK/status-how, and the terminal
# settings before and after in $WORK/stty-before and -after.
run_grulk() {
  rm -f "$WORK/status" "$WORK/status-how" "$WORK/stty-before" "$WORK/stty-after"
  type_line "ulimit -c 0; stty -g > stty-before; $REPORT status $GRULK $*; stty -g > stty-after"
}

type_line() { "${TMUX_CMD[@]}" send-keys -l "$1"; "${TMUX_CMD[@]}" send-keys Enter; }
keys() { "${TMUX_CMD[@]}" send-keys "$@"; }
literal() { "${TMUX_CMD[@]}" send-keys -l "$1"; }
screen_text() { "${TMUX_CMD[@]}" capture-pane -p; }
# The screen with the lines scrolled above it.
pane_history() { "${TMUX_CMD[@]}" capture-pane -p -S -500; }
screen_with_colours() { "${TMUX_CMD[@]}" capture-pane -e -p; }
screen_row() { screen_text | sed -n "${1}p"; }

# Waits until the screen shows the text (fixed string), or fails.
wait_for() {
  local text=$1 seconds=${2:-10} i
  for ((i = 0; i < seconds * 20; i++)); do
    if screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "screen never showed: $text"
}

wait_gone() {
  local text=$1 seconds=${2:-10} i
  for ((i = 0; i < seconds * 20; i++)); do
    if ! screen_text | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "screen kept showing: $text"
}

wait_status() {
  local seconds=${1:-10} i
  for ((i = 0; i < seconds * 20; i++)); do
    if [ -s "$WORK/status" ]; then cat "$WORK/status"; return 0; fi
    sleep 0.05
  done
  fail "grulk did not end"
}

# True when the terminal's settings after grulk are those from before it; the
# shell writes them after the status, so they are waited for.
terminal_as_before() {
  local i
  for ((i = 0; i < 200; i++)); do
    if [ -s "$WORK/stty-after" ]; then cmp -s "$WORK/stty-before" "$WORK/stty-after"; return; fi
    sleep 0.05
  done
  return 1
}

# The grulk started by this test's shell (other tests may run their own).
grulk_pid() {
  local shell reporter
  shell=$("${TMUX_CMD[@]}" display-message -p '#{pane_pid}')
  reporter=$(pgrep -P "$shell" -x run_and_report || true)
  if [ -n "$reporter" ]; then pgrep -P "$reporter" -x grulk || true; else pgrep -P "$shell" -x grulk || true; fi
}

# Ends this test's grulk with Ctrl-C's signal and waits until it is gone.
stop_grulk() {
  local pid
  pid=$(grulk_pid)
  [ -n "$pid" ] || fail "no grulk to stop"
  kill -INT "$pid"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  fail "grulk did not stop"
}

# From the title to the first command prompt, skipping the instructions.
to_first_turn() {
  wait_for "Grulk" 5
  literal " "
  wait_for "Do you wish to see the Grulk's Instructions?"
  literal "n"
  wait_for "Enter your Command."
}

# At the command prompt: moves to the first room the adjacent-rooms line
# lists, and waits for the next prompt.
move_to_an_adjacent_room() {
  local rooms
  read -r -a rooms <<< "$(columns 13 21 62)"
  literal "m"
  wait_for "Enter room to move to."
  type_line "${rooms[0]}"
  wait_for "Enter your Command."
}

# Columns from..to of a screen row.
columns() {
  local row
  row=$(screen_row "$1")
  echo "${row:$(($2 - 1)):$(($3 - $2 + 1))}"
}
