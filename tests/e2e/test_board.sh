# The shared board as a player uses it: the game of the day played in the
# terminal, sent to a real grulk-server on loopback, listed; kept games edited
# after the game refused or kept with the replay's own result; a game that
# loaded a file with L not sent.
source "$(dirname "$0")/lib.sh"
SERVER=$(dirname "$GRULK")/grulk-server
[ -x "$SERVER" ] || fail "no grulk-server beside grulk"

# The server for this test alone, on a free port, never outliving it.
timeout 110 "$SERVER" --allow-root --port 0 --data "$WORK/board" >"$WORK/server.out" 2>"$WORK/server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 1 100); do grep -q '^listening on' "$WORK/server.out" && break; sleep 0.05; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$WORK/server.out")
[ -n "$port" ] || fail "the server did not start: $(cat "$WORK/server.err")"
export GRULK_SERVER=http://127.0.0.1:$port
STORE=$XDG_DATA_HOME/grulk/kept-games.db

# What grulk says on standard output and standard error, and its status.
outside() {
  set +e
  "$GRULK" "$@" </dev/null >"$WORK/said" 2>&1
  status=$?
  set -e
  said=$(cat "$WORK/said")
}
expect_said() {
  local want_status=$1 text=$2
  [ "$status" = "$want_status" ] || fail "status $status, not $want_status: $said"
  grep -qF -- "$text" <<<"$said" || fail "it did not say '$text': $said"
}
# The kept game with the id given, its recording edited by a Python expression of r.
edit_recording() {
  python3 - "$STORE" "$1" "$2" <<'PY'
import re, sqlite3, sys
store, game, expression = sys.argv[1:]
db = sqlite3.connect(store)
r = db.execute("SELECT bytes FROM recordings WHERE game = ?", (int(game),)).fetchone()[0]
if isinstance(r, bytes):
    r = r.decode()
db.execute("UPDATE recordings SET bytes = ? WHERE game = ?", (eval(expression).encode(), int(game)))
db.commit()
PY
}

outside --board
expect_said 0 "no games yet"
outside --board --daily
expect_said 0 "(seed "
day_and_seed=$(sed -n 's/^The board at .*, \(.* (seed [0-9]*)\)$/\1/p' "$WORK/said")
[ -n "$day_and_seed" ] || fail "the day's title: $said"

# The game of the day, played to its end in the terminal.
start_shell
run_grulk --daily --server "$GRULK_SERVER"
to_first_turn
literal "q"
wait_for "Do you want a printout?"
literal "n"
[ "$(wait_status)" = 0 ] || fail "the day's game ended with $(cat "$WORK/status")"
for _ in $(seq 1 40); do pane_history | tr -d '\n' | grep -qF "that was the game of $day_and_seed" && break; sleep 0.05; done
pane_history | tr -d '\n' | grep -qF "that was the game of $day_and_seed" || fail "the day's seed not told"
"$GRULK" --watch 1 --record "$WORK/daily.rec" </dev/null
day_seed=${day_and_seed##*seed }
[ "$(sed -n 3p "$WORK/daily.rec")" = "seed ${day_seed%)}" ] || fail "the kept game is not of the day's seed"

# A name is asked for, then kept with the secret the board gives it.
outside --send 1
expect_said 2 "--board-name NAME"
outside --send 1 --board-name Tester
expect_said 0 "kept game 1 is place 1 on the board's daily ${day_and_seed%% *} under Tester: it scored 0, ending in quit."
grep -qF "the board gave Tester a secret" <<<"$said" || fail "no secret told: $said"
[ "$(stat -c %a "$XDG_DATA_HOME/grulk/board-names")" = 600 ] || fail "the names' file is not private"
outside --secret
[[ "$said" =~ ^Tester$'\t'[0-9a-f]{32}$ ]] || fail "--secret: $said"
secret=${said#*$'\t'}
outside --send 1
expect_said 0 "kept game 1 was already place 1"
outside --board --daily
expect_said 0 "Tester"
grep -qE '^ +1  0 +quit +1 +Tester ' <<<"$said" || fail "the day's board: $said"
outside --board
grep -qE '^ +1  0 +quit +1 +Tester ' <<<"$said" || fail "the all-time board: $said"

# The secret travels only over https, or to this machine.
outside --board --server http://192.0.2.1:8631
expect_said 2 "in the clear"
GRULK_SERVER=http://example.org outside --send 1
expect_said 2 "in the clear"

# Another machine takes the name with its secret, from standard input.
other=$WORK/other
set +e
taken=$(printf '%s\n' "$secret" | XDG_DATA_HOME=$other "$GRULK" --take-secret --board-name Tester 2>&1)
set -e
grep -qF "Tester's secret for the board at $GRULK_SERVER is kept" <<<"$taken" || fail "--take-secret: $taken"
[ "$(XDG_DATA_HOME=$other "$GRULK" --secret </dev/null)" = "Tester"$'\t'"$secret" ] || fail "the secret taken"

# Kept games edited after the game: refused when the replay departs or reaches
# no ending, else kept with the replay's own ending and score.
original=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT length(bytes) FROM recordings").fetchone()[0])' "$STORE")
[ "$original" -gt 0 ] || fail "no kept recording"
cp "$STORE" "$WORK/store-before"
edit_recording 1 're.sub(r" key :q\n", " clock 43200\n", r, count=1)'
outside --send 1
expect_said 1 "the board at $GRULK_SERVER refused kept game 1: refused: the replay stopped"
grep -qF "where the game waits for a key" <<<"$said" || fail "the departure not named: $said"
cp "$WORK/store-before" "$STORE"
edit_recording 1 'r[:r.index(" key :q\n")]'
outside --send 1
expect_said 1 "its replay reaches no ending"
cp "$WORK/store-before" "$STORE"
edit_recording 1 'r.replace(" key :n\n", " key :N\n", 1)'
outside --send 1
expect_said 0 "kept game 1 is place 2 on the board's daily ${day_and_seed%% *} under Tester: it scored 0, ending in quit (a further try of the day)."
cp "$WORK/store-before" "$STORE"

# A game that loaded a file with L is not offered to the board, and the board
# refuses it too.
type_line "clear"
run_grulk --seed 3
to_first_turn
literal "v"
wait_for "Enter filename to save to -->?"
type_line "saved.grk"
wait_for "Enter your Command."
literal "l"
wait_for "Enter filename to load -->"
type_line "saved.grk"
wait_for "Enter your Command."
literal "q"
wait_for "Do you want a printout?"
literal "n"
[ "$(wait_status)" = 0 ] || fail "the loading game ended with $(cat "$WORK/status")"
"$GRULK" --watch 2 --record "$WORK/loaded.rec" </dev/null
grep -q ' read :saved.grk ' "$WORK/loaded.rec" || fail "kept game 2 is not the one that loaded"
outside --send 2
expect_said 1 "kept game 2 is not for the board: it read a file during play (L)"
refused=$(python3 - "$GRULK_SERVER" "$WORK/loaded.rec" <<'PY'
import json, sys, urllib.error, urllib.request
body = json.dumps({"name": "Loader", "recording": open(sys.argv[2]).read()}).encode()
request = urllib.request.Request(sys.argv[1] + "/api/games", data=body, headers={"Content-Type": "application/json"})
try:
    print(urllib.request.urlopen(request, timeout=10).status)
except urllib.error.HTTPError as error:
    print(error.code, json.load(error)["error"])
PY
)
[[ "$refused" == "422 refused: it reads a file during play (L)"* ]] || fail "the board took the loading game: $refused"
outside --board
[ "$(grep -cE '^ +[0-9]+  ' <<<"$said")" = 1 ] || fail "the all-time board changed: $said"

kill -TERM "$server_pid"
wait "$server_pid" || fail "the server did not end cleanly"
echo "1 passed, 0 failed"
