# --speak: the game in words, a line each turn, through a FIFO to a reader;
# a FIFO nobody reads is refused before the game starts; a new file is the
# player's alone; lines that cannot be written are told after the game.
source "$(dirname "$0")/lib.sh"

lines() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
# Waits until the file has at least n lines.
wait_lines() {
  local file=$1 n=$2 i
  for ((i = 0; i < 200; i++)); do
    [ "$(lines "$file")" -ge "$n" ] && return 0
    sleep 0.05
  done
  fail "$file has $(lines "$file") lines, not $n: $(cat "$file" 2>/dev/null)"
}

mkfifo "$WORK/speech"

# Nobody reads the FIFO: one line naming it, status 1, the terminal untouched.
status=0
"$GRULK" --seed 7 --speak "$WORK/speech" > "$WORK/out" 2> "$WORK/err" < /dev/null || status=$?
[ "$status" = 1 ] || fail "a FIFO without a reader: status $status"
[ "$(wc -l < "$WORK/err")" = 1 ] || fail "a FIFO without a reader: $(cat "$WORK/err")"
grep -qF "grulk: cannot speak into $WORK/speech: no program reads it" "$WORK/err" || fail "the refusal: $(cat "$WORK/err")"
[ -s "$WORK/out" ] && fail "the refusal wrote to standard output"

# A reader, then the game.
# The reader opens the FIFO for reading and writing, which never waits for a
# partner, so the game finds it there once "ready" exists.
(exec 3<> "$WORK/speech"; touch "$WORK/ready"; exec cat <&3 3<&- > "$WORK/said") &
reader=$!
for _ in $(seq 1 100); do [ -e "$WORK/ready" ] && break; sleep 0.05; done
start_shell
run_grulk --seed 7 --speak speech
to_first_turn
wait_lines "$WORK/said" 3
[ "$(sed -n 1,2p "$WORK/said")" = "Grulk.
Do you wish to see the Grulk's Instructions?" ] || fail "the title: $(sed -n 1,2p "$WORK/said")"
first=$(sed -n 3p "$WORK/said")
[[ "$first" == "Level 1. Room 1. Experience 0. Gold 0. Strength 100. Speed 100. Monster: not present. "* ]] ||
  fail "the first turn: $first"
[[ "$first" == *" Adjacent rooms: "*". Enter your Command." ]] || fail "the first turn's end: $first"

# A move: its question, then the new room, and the costs with what they were, first.
move_to_an_adjacent_room
wait_lines "$WORK/said" 5
[ "$(sed -n 4p "$WORK/said")" = "Enter room to move to." ] || fail "the move's question: $(sed -n 4p "$WORK/said")"
room=$(echo $(columns 2 28 31))
second=$(sed -n 5p "$WORK/said")
[[ "$second" == "Room $room. Experience 1 (was 0). Strength 99 (was 100). Speed 99 (was 100). "* ]] ||
  [[ "$second" == *"Earthquake"* ]] || fail "after the move: $second"

# The map page is said when shown, then the turn after it.
literal "p"
wait_lines "$WORK/said" 6
[[ "$(sed -n 6p "$WORK/said")" == "Map of the rooms visited on this level. Room 1 leads to "*"Press any key to continue." ]] ||
  fail "the map: $(sed -n 6p "$WORK/said")"
literal " "
wait_for "Enter your Command."
wait_lines "$WORK/said" 7
[ "$(lines "$WORK/said")" = 7 ] || fail "more lines than turns, pages and questions: $(cat "$WORK/said")"
iconv -f UTF-8 -t UTF-8 "$WORK/said" > /dev/null || fail "not UTF-8"
grep -q '^$' "$WORK/said" && fail "an empty line"

# The reader goes away: the lines that cannot be written are told after the game.
kill "$reader"
wait "$reader" 2>/dev/null || true
literal "z"
wait_for "Not Valid Input."
wait_for "Enter your Command." 6
kill -TERM "$(grulk_pid)"
[ "$(wait_status)" = "143" ] || fail "status after SIGTERM"
wait_for "grulk: 1 line could not be said into speech: Broken pipe"

# A new plain file is created for the player alone, and gets the first turn.
type_line clear
run_grulk --seed 7 --speak words.txt
to_first_turn
wait_lines "$WORK/words.txt" 3
[ "$(stat -c %a "$WORK/words.txt")" = 600 ] || fail "mode of a new file: $(stat -c %a "$WORK/words.txt")"
[ "$(sed -n 3p "$WORK/words.txt")" = "$first" ] || fail "the same seed said otherwise: $(cat "$WORK/words.txt")"
kill -TERM "$(grulk_pid)"
[ "$(wait_status)" = "143" ] || fail "status after SIGTERM"
echo "1 passed, 0 failed"
