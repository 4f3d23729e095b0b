# A refused move and a move through a passage, with the status panel after each.
source "$(dirname "$0")/lib.sh"
start_shell
run_grulk
to_first_turn

# Room 1 on level 1 has no hazards, no monster and no secret door, so both
# moves below cost exactly what the rules say, earthquake or not.
adjacent=$(columns 13 21 62)
read -r -a rooms <<< "$adjacent"
[ ${#rooms[@]} -ge 1 ] || fail "no adjacent rooms listed"
refused=""
for candidate in $(seq 2 20); do
  if [[ " ${rooms[*]} " != *" $candidate "* ]]; then refused=$candidate; break; fi
done
[ -n "$refused" ] || fail "room 1 joins every room"

literal "m"
wait_for "Enter room to move to."
wait_for "? "
type_line "$refused"
wait_for "You can't move there."
wait_for "Enter your Command." 6
[ "$(columns 9 60 63)" = " 98 " ] || fail "strength after a refused move: $(columns 9 60 63)"
[ "$(columns 7 60 63)" = " 98 " ] || fail "speed after a refused move"
[ "$(columns 2 28 31)" = " 1  " ] || fail "room changed"

target=${rooms[0]}
literal "m"
wait_for "Enter room to move to."
type_line "$target"
for _ in $(seq 1 200); do
  row=$(columns 2 28 31)
  [ "$(echo $row)" = "$target" ] && break
  # An earthquake on level 1 waits for nothing; just give it time.
  sleep 0.05
done
wait_for "Enter your Command."
[ "$(echo $(columns 2 28 31))" = "$target" ] || fail "room field after the move"
[ "$(columns 9 60 63)" = " 97 " ] || fail "strength after the move: $(columns 9 60 63)"
[ "$(columns 7 60 63)" = " 97 " ] || fail "speed after the move"
[ "$(columns 2 51 53)" = " 1 " ] || fail "experience after the move"
kill -TERM "$(grulk_pid)"
[ "$(wait_status)" = "143" ] || fail "status after SIGTERM"
echo "1 passed, 0 failed"
