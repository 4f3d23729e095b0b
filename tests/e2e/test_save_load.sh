# Save a game, quit, start again, load it and see the same status panel.
source "$(dirname "$0")/lib.sh"
start_shell
run_grulk
to_first_turn
literal "t"  # any command that changes nothing visible would do; T keeps 100/100
literal "m"
wait_for "Enter room to move to."
adjacent=" $(columns 13 21 62) "
for refused in $(seq 2 20); do [[ "$adjacent" != *" $refused "* ]] && break; done
type_line "$refused"
wait_for "You can't move there."
wait_for "Enter your Command." 6
panel=$(screen_text | sed -n '2p;7p;9p')
literal "v"
wait_for "Enter filename to save to -->?"
type_line "saved.grk"
wait_for "Enter your Command."
[ "$(wc -l < "$WORK/saved.grk")" = 541 ] || fail "saved file lines"
literal "q"
wait_for "Do you want a printout?"
literal "n"
[ "$(wait_status)" = 0 ] || fail "quit status"

type_line "clear"
run_grulk
to_first_turn
literal "l"
wait_for "Enter filename to load -->"
type_line "missing.grk"
wait_for "File not found"
literal " "
wait_for "Enter your Command."
literal "l"
wait_for "Enter filename to load -->"
type_line "saved.grk"
wait_for "Enter your Command."
[ "$(screen_text | sed -n '2p;7p;9p')" = "$panel" ] || fail "status panel differs after the load"
kill -TERM "$(grulk_pid)"
wait_status >/dev/null
echo "1 passed, 0 failed"
