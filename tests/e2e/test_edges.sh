# Stray signals, stop and continue from outside, flow-control keys, NO_COLOR,
# the terminal's own colours around the screen, and a bad LINES/COLUMNS.
source "$(dirname "$0")/lib.sh"
start_shell

# Signals the game has no use for restore the terminal, then end it by themselves.
for signal in USR1 ALRM XCPU RTMIN+1; do
  run_grulk
  wait_for "Grulk"
  kill -"$signal" "$(grulk_pid)"
  status=$(wait_status)
  number=$(kill -l "$signal" 2>/dev/null || echo "?")
  [ "$(cat "$WORK/status-how")" = "signal $((status - 128))" ] || fail "SIG$signal: $(cat "$WORK/status-how")"
  [ "$number" = "?" ] || [ "$status" = $((128 + number)) ] || fail "SIG$signal: status $status"
  terminal_as_before || fail "SIG$signal left the terminal changed"
  type_line "clear"
done

# SIGPIPE is ignored: the game goes on.
run_grulk
wait_for "Grulk"
pid=$(grulk_pid)
kill -PIPE "$pid"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "SIGPIPE ended the game"

# Ctrl-S and Ctrl-Q are keys: Ctrl-S ends the title's pause at once (with
# flow control on, it would freeze the output instead), Ctrl-Q is refused.
keys C-s
wait_for "Do you wish to see the Grulk's Instructions?" 3
literal "n"
wait_for "Enter your Command."
keys C-q
wait_for "Not Valid Input."
wait_for "Enter your Command." 6

# Stopped from outside, with typing at the shell, continued in the background:
# the game waits (it never takes that for a hang-up); fg brings the whole
# screen back and a key is taken.
pgid=$(ps -o pgid= -p "$pid" | tr -d ' ')
kill -STOP -- "-$pgid"
wait_for "Stopped"
type_line "echo typed at the shell"
wait_for "typed at the shell"
kill -CONT -- "-$pgid"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the game ended in the background"
type_line "fg"
wait_for "Enter your Command."
screen_text | grep -qF "Adjacent Rooms:" || fail "screen not redrawn after fg"
screen_row 1 | grep -qF "╔═╤════════╤" || fail "frame not redrawn after fg"
literal "z"
wait_for "Not Valid Input."
kill -TERM "$pid"
wait_status >/dev/null
type_line "clear"

# NO_COLOR: no colours at all, the marks in bold or blink.
rm -f "$WORK/status"
type_line "NO_COLOR=1 $REPORT status $GRULK"
to_first_turn
screen_with_colours | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|38;|48;)' && fail "NO_COLOR: colours shown"
move_to_an_adjacent_room
literal "p"
wait_for "<Press any key to Continue>"
screen_with_colours | sed -n 2p | grep -qE $'\e\\[[0-9;]*1m' || fail "NO_COLOR map: current room not bold"
screen_with_colours | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|38;|48;)' && fail "NO_COLOR map: colours shown"
kill -TERM "$(grulk_pid)"
wait_status >/dev/null
type_line "clear"
"${TMUX_CMD[@]}" kill-server; sleep 0.2

# In a larger window, what lies outside the game's screen keeps the
# terminal's own colours.
"${TMUX_CMD[@]}" new-session -d -x 100 -y 30 -c "$WORK" \
  "env LANG=C.UTF-8 LC_ALL=C.UTF-8 $GRULK"
wait_for "Grulk"
literal " "
literal "n"
wait_for "Enter your Command."
right=$("${TMUX_CMD[@]}" capture-pane -e -p | sed -n 5p)
right=${right##*║}  # what follows the frame's right edge on row 5
echo "$right" | grep -qE $'\e\\[[0-9;]*(4[0-7]|48;)' && fail "outside the screen painted: $(printf %q "$right")"
below=$("${TMUX_CMD[@]}" capture-pane -e -p | sed -n 28p)
echo "$below" | grep -qE $'\e\\[[0-9;]*(4[0-7]|48;)' && fail "below the screen painted: $(printf %q "$below")"
# The same after the notice of a window too small.
"${TMUX_CMD[@]}" resize-window -x 70 -y 20
wait_for "please enlarge this window"
"${TMUX_CMD[@]}" resize-window -x 110 -y 32
wait_for "Enter your Command."
right=$("${TMUX_CMD[@]}" capture-pane -e -p | sed -n 5p)
right=${right##*║}
echo "$right" | grep -qE $'\e\\[[0-9;]*(4[0-7]|48;)' && fail "outside painted after a resize: $(printf %q "$right")"
"${TMUX_CMD[@]}" kill-server; sleep 0.2

# A size in LINES/COLUMNS that cannot be used is named as the fault.
start_shell
rm -f "$WORK/status"
type_line "LINES=100000 COLUMNS=100000 $GRULK 2> error; echo \$? > status"
[ "$(wait_status)" = 1 ] || fail "LINES/COLUMNS status"
grep -qF "LINES/COLUMNS" "$WORK/error" || fail "LINES/COLUMNS message: $(cat "$WORK/error")"
echo "1 passed, 0 failed"
