# Records a game played by the real program in tmux: seed 42, a save, a
# refused key, a load, and quitting with a printout.
# Usage: record_in_tmux.sh GRULK RUN_AND_REPORT OUT
out=$(realpath -m "$3")
source "$(dirname "$0")/../e2e/lib.sh" "$1" "$2"
start_shell
type_line "$GRULK --seed 42 --record game.rec; echo \$? > status"
to_first_turn
literal "v"
wait_for "Enter filename to save to"
type_line "kept.grk"
wait_for "Enter your Command."
literal "z"
wait_for "Not Valid Input."
literal " "
wait_for "Enter your Command."
literal "l"
wait_for "Enter filename to load"
type_line "kept.grk"
wait_for "Enter your Command."
literal "q"
wait_for "Do you want a printout?"
literal "y"
wait_for "printer is ready"
literal " "
wait_for "Enter Name"
type_line "Tess Tmux"
[ "$(wait_status)" = 0 ] || fail "the recorded game did not end well"
cp "$WORK/game.rec" "$out"
