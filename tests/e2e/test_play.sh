# The title, the instructions, the frame, a refused key, the help, quitting
# with the final score and the printout, and the screen left after exit.
source "$(dirname "$0")/lib.sh"
start_shell
run_grulk

wait_for "Grulk"
[ "$(columns 12 34 38)" = "Grulk" ] || fail "title not at (12, 34)"
literal "x"
wait_for "Do you wish to see the Grulk's Instructions?"
literal "y"
wait_for "Grulk's Instructions"
screen_text | grep -qF "  Q* --> To end the game." || fail "instruction rows"
wait_for "<Press any key to Continue>"
literal " "
wait_for "Enter your Command."

screen_row 1 | grep -qF "╔═╤════════╤════╤═╤═══════╤" || fail "frame row 1"
[ "$(columns 2 13 16)" = "  1 " ] || fail "level field"
[ "$(columns 7 58 64)" = "   100 " ] || fail "speed field"
screen_with_colours | grep -q $'\e\\[' || fail "no colours"

literal "z"
wait_for "Not Valid Input."
wait_for "Try Again!"
wait_gone "Try Again!" 6
wait_for "Enter your Command."

literal "h"
wait_for "Select command for explanation:"
literal "m"
wait_for "After pressing M you must enter a valid room number"
literal " "
wait_for "  X  --> EXITS help."
literal "x"
wait_for "Enter your Command."

literal "q"
wait_for "Do you want a printout?"
screen_text | grep -qF "Aggregate score -->             0" || fail "score line"
screen_text | grep -qF "You finished on level -->       1" || fail "level line"
literal "y"
wait_for "Press any key when printer is ready."
literal " "
wait_for "Enter Name -->?"
type_line "Tester"
[ "$(wait_status)" = "0" ] || fail "exit status $(cat "$WORK/status")"

# The last screen stays above the prompt, and below it the game's place.
for _ in $(seq 1 40); do pane_history | grep -qF "Congratulations!!  You made it out alive." && break; sleep 0.05; done
pane_history | grep -qF "Congratulations!!  You made it out alive." || fail "final screen gone"
pane_history | grep -qF "Enter Name -->? Tester" || fail "final screen gone"
pane_history | tr -d '\n' | grep -qF "grulk: this game scored 0, place 1 of 1 kept game." || fail "no place told"
terminal_as_before || fail "terminal settings changed"
grep -qxF "Game results for Tester" "$WORK/grulk-printout.txt" || fail "printout"
grep -qxF "Aggregate score -->                     200 " "$WORK/grulk-printout.txt" || fail "printout score"
[ "$(wc -l < "$WORK/grulk-printout.txt")" = 9 ] || fail "printout lines"
# The game, kept at its ending, takes the name typed for the printout.
"$GRULK" --scores < /dev/null | grep -qE '^ +1  0 +quit +1  Tester ' || fail "the kept name: $("$GRULK" --scores < /dev/null)"
echo "1 passed, 0 failed"
