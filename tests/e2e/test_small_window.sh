# An 80x24 window plays the game (rows 1 to 24, or 2 to 25 while the cursor
# is on row 25); smaller ones show the notice; the screen kept after the game
# loses no row, in 80x25 and in 80x24.
source "$(dirname "$0")/lib.sh"

# Plays to the printout's name prompt, refuses a name with a comma (asked
# again on row 25), then lets the printer fail, and ends with a key.
play_to_failed_printout() {
  rm -f "$WORK/status"
  mkdir -p "$WORK/grulk-printout.txt"  # a printer that cannot print
  type_line "$GRULK; echo \$? > status; sleep 60"
  to_first_turn
  literal "q"
  wait_for "Do you want a printout?"
  literal "y"
  wait_for "Press any key when printer is ready."
  literal " "
  wait_for "Enter Name -->"
  type_line "Smith, John"
  wait_for "Redo from start"
}

for size in 80x25 80x24; do
  start_shell
  "${TMUX_CMD[@]}" resize-window -x 80 -y "${size#80x}"
  play_to_failed_printout
  if [ "$size" = 80x24 ]; then
    # The grid's cursor is on row 25: the window shows rows 2 to 25.
    [ "$(screen_row 24)" = "?" ] || fail "$size: the prompt is not on the last row: '$(screen_row 24)'"
    [ "$(screen_row 23)" = "Redo from start" ] || fail "$size: row 23: '$(screen_row 23)'"
  fi
  type_line "Smith"
  wait_for "Device fault in module GRULK    at address printReport"
  wait_for "Hit any key to return to system"
  [ "$(screen_row "${size#80x}")" = "Hit any key to return to system" ] || fail "$size: report not on the last row"
  before=$(screen_text)
  literal " "
  [ "$(wait_status)" = 1 ] || fail "$size: printer failure status"
  for _ in $(seq 1 100); do pane_history | grep -q '^grulk: this game scored' && break; sleep 0.05; done
  # The kept screen, above the line that tells the game's place.
  after=$(pane_history | grep -B "${size#80x}" -m 1 '^grulk: this game scored' | head -n "${size#80x}")
  [ "$after" = "$before" ] || fail "$size: the kept screen differs from the last one:
$before
---
$after"
  "${TMUX_CMD[@]}" kill-server; sleep 0.2
  rmdir "$WORK/grulk-printout.txt"
done

# 80x24 plays from the title; 79x24 and 80x23 get the notice until enlarged.
start_shell
"${TMUX_CMD[@]}" resize-window -x 80 -y 24
run_grulk
to_first_turn
screen_row 1 | grep -qF "╔═╤════════╤" || fail "80x24: frame row 1"
[ "$(columns 7 58 64)" = "   100 " ] || fail "80x24: speed field"
for small in 79x24 80x23; do
  "${TMUX_CMD[@]}" resize-window -x "${small%x*}" -y "${small#*x}"
  wait_for "please enlarge this window"
  "${TMUX_CMD[@]}" resize-window -x 80 -y 24
  wait_for "Enter your Command."
done
kill -TERM "$(grulk_pid)"
wait_status >/dev/null
# A window too small holds the game: the notice names both sizes and the way
# out; the keys typed at it are not the game's, and a timed wait does not run
# out behind it. At the title (10 s), at a pause (3 s) and in a typed line.
shrink() { "${TMUX_CMD[@]}" resize-window -x 70 -y 22; wait_for "please enlarge this window"; }
enlarge() { "${TMUX_CMD[@]}" resize-window -x 80 -y 25; wait_gone "please enlarge this window"; }
"${TMUX_CMD[@]}" kill-server; sleep 0.2
start_shell
run_grulk --seed 5
wait_for "Grulk"
shrink
for words in "Grulk needs a window of 80x24;" "this one is 70x22:" "Ctrl-C ends it."; do
  screen_text | grep -qF "$words" || fail "the notice does not say: $words"
done
literal " "
sleep 11
enlarge
screen_text | grep -qF "Do you wish to see" && fail "the title ran out, or took a key, behind the notice"
wait_for "Grulk"
literal " "
wait_for "Do you wish to see the Grulk's Instructions?"
literal "n"
wait_for "Enter your Command."
read -r -a rooms <<< "$(columns 13 21 62)"
far=1
while [[ " ${rooms[*]} " == *" $far "* ]]; do far=$((far + 1)); done
literal "m"
wait_for "Enter room to move to."
shrink
literal "99"
enlarge
screen_text | grep -qF "99" && fail "a line typed at the notice reached the game"
type_line "$far"
wait_for "You can't move there."
shrink
sleep 4
enlarge
screen_text | grep -qF "You can't move there." || fail "the pause ran out behind the notice"
wait_gone "You can't move there." 5
wait_for "Enter your Command."
# Ctrl-C at the notice ends the game, as it says.
shrink
keys C-c
[ "$(wait_status)" = 130 ] || fail "Ctrl-C at the notice: status $(cat "$WORK/status")"
echo "1 passed, 0 failed"
