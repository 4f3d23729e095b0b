# Other terminals: no colours, no UTF-8, an unknown type, a window too small.
source "$(dirname "$0")/lib.sh"

# No terminal for input: the same.
out=$("$GRULK" 2>&1 < /dev/null > /dev/null; echo "status $?")
[ "$(echo "$out" | tail -1)" = "status 1" ] || fail "no input terminal: $out"
echo "$out" | head -1 | grep -q "terminal" || fail "no input terminal message: $out"

# An unknown terminal type: one clear line and status 1, terminal untouched.
start_shell C.UTF-8 vt100
type_line "stty -g > stty-before; TERM=no-such-terminal $GRULK 2> error; echo \$? > status; stty -g > stty-after"
[ "$(wait_status)" = 1 ] || fail "unknown TERM status"
[ "$(wc -l < "$WORK/error")" = 1 ] || fail "unknown TERM printed: $(cat "$WORK/error")"
grep -qF "no-such-terminal" "$WORK/error" || fail "unknown TERM message: $(cat "$WORK/error")"
terminal_as_before || fail "unknown TERM changed the terminal"

# No colours: the whole game shows, the marked items in bold, blink or reverse.
run_grulk
to_first_turn
screen_row 1 | grep -qF "╔═╤════════╤" || fail "vt100 frame"
screen_with_colours | grep -q $'\e\\[3[0-7]m' && fail "vt100 got colours"
# The map marks the current room (light red where there are colours): bold here.
move_to_an_adjacent_room
literal "p"
wait_for "<Press any key to Continue>"
screen_with_colours | sed -n 2p | grep -q $'\e\\[1m' || fail "vt100 map: current room not bold"
screen_with_colours | sed -n 1p | grep -q $'\e\\[1m' && fail "vt100 map: other room bold"
kill -TERM "$(grulk_pid)"
[ "$(wait_status)" = 143 ] || fail "vt100 status"
terminal_as_before || fail "vt100 terminal settings changed"
"${TMUX_CMD[@]}" kill-server; sleep 0.3

# The terminal types people have: the whole screen, and the terminal as it was.
for term in tmux-256color screen xterm xterm-256color vt100 linux; do
  start_shell C.UTF-8 "$term"
  run_grulk
  to_first_turn
  screen_row 1 | grep -qF "╔═╤════════╤════╤═╤" || fail "$term: frame row 1"
  [ "$(columns 7 58 64)" = "   100 " ] || fail "$term: speed field"
  screen_text | grep -qF "GrulkMagic!:" || fail "$term: panel"
  literal "z"
  wait_for "Not Valid Input."
  wait_for "Enter your Command." 6
  kill -TERM "$(grulk_pid)"
  [ "$(wait_status)" = 143 ] || fail "$term: status"
  terminal_as_before || fail "$term: terminal settings changed"
  "${TMUX_CMD[@]}" kill-server; sleep 0.2
done

# Not UTF-8: the frame comes out in line-drawing characters, the text as it is.
start_shell C
run_grulk
to_first_turn
screen_text | grep -qF "Level:" || fail "C locale frame labels"
screen_text | grep -qF "Adjacent Rooms:" || fail "C locale labels"
screen_row 1 | grep -q '^lqwqqqqqqqqwqqqq' || fail "C locale line drawing: $(screen_row 1)"

# Too small, then large enough again: a notice, then the screen as it was.
"${TMUX_CMD[@]}" resize-window -x 60 -y 20
wait_for "please enlarge this window"
"${TMUX_CMD[@]}" resize-window -x 80 -y 25
wait_for "Enter your Command."
screen_text | grep -qF "Adjacent Rooms:" || fail "screen not redrawn after resize"

# Ctrl-Z gives the terminal back to the shell; fg brings the game back whole.
keys C-z
wait_gone "Enter your Command."
type_line "jobs"  # bash tells of a stopped job in a command list only when asked
wait_for "Stopped"
type_line "fg"
wait_for "Enter your Command."
screen_text | grep -qF "Adjacent Rooms:" || fail "screen not redrawn after fg"
kill -TERM "$(grulk_pid)"
wait_status >/dev/null
echo "1 passed, 0 failed"
