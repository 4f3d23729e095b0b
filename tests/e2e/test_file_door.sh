# The files the real program writes and reads, against a hostile user: what a
# recording may replace, failures told after the game, locks that never hold
# it, no home, files quoted without their control characters, replays of
# unsound numbers, and signals during a replay.
source "$(dirname "$0")/lib.sh"
FIXTURES=$(realpath "$(dirname "$0")/../support/fixtures")
REPLAYS=$(realpath "$(dirname "$0")/../replays")
cd "$WORK"

# Runs grulk without a terminal; its status in $status, its standard error in err.
no_terminal() {
  status=0
  "$GRULK" "$@" > out 2> err < /dev/null || status=$?
}

# A run that ends before the game leaves the named file as it was; a refusal is status 2.
echo "my notes" > notes.txt
cp "$REPLAYS/death.rec" old.rec
cp "$FIXTURES/played.grk" game.grk
sums=$(md5sum notes.txt old.rec game.grk)
no_terminal --record notes.txt
[ "$status" = 2 ] || fail "--record notes.txt: status $status"
grep -qF "will not record into notes.txt: it exists and is not a recording" err || fail "notes: $(cat err)"
no_terminal --record old.rec
[ "$status" = 1 ] || fail "--record old.rec without a terminal: status $status"
no_terminal --record new.rec
[ -e new.rec ] && fail "a run without a terminal left new.rec"
no_terminal --load game.grk --record game.grk
[ "$status" = 2 ] || fail "--load game.grk --record game.grk: status $status"
[ "$(wc -l < err)" = 1 ] || fail "the refusal is one line: $(cat err)"
grep -qF "game.grk: it is the saved game the game loads" err || fail "the refusal: $(cat err)"
echo plain > plain.txt
no_terminal --record plain.txt/x.rec
[ "$status" = 1 ] || fail "a file where a folder should be: status $status, $(cat err)"
[ "$(md5sum notes.txt old.rec game.grk)" = "$sums" ] || fail "a refused run changed a file"

# The speech file never goes into the loaded game or the recording: refused, status 2.
no_terminal --load game.grk --speak game.grk
[ "$status" = 2 ] || fail "--speak into the loaded game: status $status"
grep -qF "will not speak into game.grk: it is a file the game reads or records into" err || fail "$(cat err)"
no_terminal --record both.rec --speak both.rec
[ "$status" = 2 ] || fail "--speak into the recording: status $status"
[ -e both.rec ] && fail "the refused run left both.rec"
[ "$(md5sum notes.txt old.rec game.grk)" = "$sums" ] || fail "a refused --speak changed a file"

# A score file that is a FIFO held open by a writer: one line, at once.
mkdir -p "$XDG_DATA_HOME/grulk"
mkfifo "$XDG_DATA_HOME/grulk/scores"
exec 8<> "$XDG_DATA_HOME/grulk/scores"
timeout 5 "$GRULK" --scores > out 2> err || fail "--scores on a held FIFO: status $?"
exec 8>&-
[ "$(wc -l < out)" = 1 ] && grep -qF "not a regular file" err || fail "--scores on a FIFO: $(cat out err)"
rm "$XDG_DATA_HOME/grulk/scores"

# A damaged game saved at a hang-up is moved aside over nothing: an earlier
# .damaged file stays.
mkdir -p "$XDG_STATE_HOME/grulk"
echo damaged > "$XDG_STATE_HOME/grulk/hangup-1.grk"
echo EARLIER > "$XDG_STATE_HOME/grulk/hangup-1.grk.damaged"
no_terminal --resume
[ "$status" = 1 ] || fail "--resume of a damaged save: status $status"
[ "$(cat "$XDG_STATE_HOME/grulk/hangup-1.grk.damaged")" = EARLIER ] || fail "the earlier .damaged was replaced"
[ "$(cat "$XDG_STATE_HOME/grulk/hangup-1.grk.2.damaged")" = damaged ] || fail "the damaged save: $(cat err)"
rm -r "$XDG_STATE_HOME/grulk"

# Another user's recording in a shared folder is refused before the game (root only).
if [ "$(id -u)" = 0 ]; then
  mkdir -m 1777 shared
  cp "$REPLAYS/death.rec" shared/theirs.rec
  chown 65534:65534 shared/theirs.rec
  no_terminal --record shared/theirs.rec
  [ "$status" = 2 ] && grep -qF "it is another user's file" err || fail "another user's recording: $status $(cat err)"
  [ "$(stat -c %U shared/theirs.rec)" = "$(id -un 65534)" ] || fail "another user's recording changed owner"
fi

# Seeds and times that the recorder never writes stop the replay, naming the line.
replay_refused() {
  local what=$1 file=$2 line=$3
  no_terminal --replay "$file" --screens
  [ "$status" = 1 ] || fail "$what: status $status"
  grep -qF "line $line" err || fail "$what: $(cat err)"
  [ "$(wc -l < err)" = 1 ] || fail "$what: $(cat err)"
}
for seed in 1e3 0x10; do
  sed "3s/.*/seed $seed/" "$REPLAYS/death.rec" > seed.rec
  replay_refused "seed $seed" seed.rec 3
done
for time in nan 1e308 -1; do
  awk -v t="$time" 'NR == 6 { $1 = t } 1' "$REPLAYS/death.rec" > time.rec
  replay_refused "time $time" time.rec 6
done
awk 'NR == 7 { $1 = "0.000000" } 1' "$REPLAYS/death.rec" > time.rec
replay_refused "a time that goes back" time.rec 7

# An OSC sequence in a damaged line, or in the score file, is shown escaped.
awk 'NR == 6 { print "0.5 \033]0;owned\007\033[2J"; next } 1' "$REPLAYS/death.rec" > osc.rec
replay_refused "an OSC sequence" osc.rec 6
grep -q $'\033' err && fail "an escape reached the terminal from a replay: $(cat -v err)"
grep -qF '\x1B]0;owned\x07\x1B[2J' err || fail "the damaged line: $(cat err)"
mkdir -p "$XDG_DATA_HOME/grulk"
printf 'grulk-scores 1\n2026-01-02T10:00:00+01:00\tquit\t1\t70\t0\t0\t0\t0\t0\t\033]0;owned\007\n' \
  > "$XDG_DATA_HOME/grulk/scores"
no_terminal --scores
grep -q $'\033' out && fail "an escape reached the terminal from --scores: $(cat -v out)"
grep -qF '\x1B]0;owned\x07' out || fail "--scores: $(cat out)"

start_shell
quit_game() {
  to_first_turn
  literal "q"
  wait_for "Do you want a printout?"
  literal "n"
}

# Into a terminal the game's words are refused; TERM's value is shown escaped.
run_grulk --speak /dev/tty "2>" err
[ "$(wait_status)" = 2 ] || fail "--speak /dev/tty: status $(cat status)"
grep -qF "will not speak into /dev/tty: it is a terminal" err || fail "--speak /dev/tty: $(cat err)"
type_line clear
rm -f status
type_line "TERM=\$'\\e]0;owned\\a' $REPORT status $GRULK 2> err"
[ "$(wait_status)" = 1 ] || fail "a hostile TERM: status $(cat status)"
grep -q $'\033' err && fail "TERM reached the terminal raw: $(cat -v err)"
grep -qF '\x1B]0;owned\x07' err || fail "a hostile TERM: $(cat err)"
type_line clear

# A recording that cannot be written whole is told after the game, status 1.
run_grulk --seed 5 --record /dev/full "2>" err
quit_game
[ "$(wait_status)" = 1 ] || fail "--record /dev/full: status $(cat status)"
# After the line that tells the game's place, the recording's failure.
[ "$(tail -1 err)" = "grulk: the recording is not whole: /dev/full: No space left on device" ] ||
  fail "--record /dev/full: $(cat err)"
type_line clear
rm -f status
type_line "(ulimit -f 1; $REPORT status $GRULK --seed 5 --record big.rec 2> err)"
to_first_turn
literal "l"  # the bytes the game reads go into the recording: over 1 KiB
wait_for "Enter filename to load -->"
type_line "game.grk"
wait_gone "Enter filename to load"
wait_for "Enter your Command."
literal "m"  # back to room one, where the game may be quit
wait_for "Enter room to move to."
type_line "1"
wait_for "Enter your Command."
literal "q"
wait_for "Do you want a printout?"
literal "n"
[ "$(wait_status)" = 1 ] || fail "ulimit -f: status $(cat status)"
[ "$(tail -1 err)" = "grulk: the recording is not whole: big.rec: File too large" ] || fail "ulimit -f: $(cat err)"
[ "$(stat -c %s big.rec)" = 1024 ] || fail "ulimit -f: $(stat -c %s big.rec) bytes"

# A recording into a FIFO, read by cat, is whole.
mkfifo rec.fifo
cat rec.fifo > got.rec &
type_line clear
run_grulk --seed 5 --record rec.fifo
quit_game
[ "$(wait_status)" = 0 ] || fail "a FIFO: status $(cat status)"
wait
head -1 got.rec | grep -qx "grulk-recording 1" || fail "the FIFO's recording: $(head -1 got.rec)"
tail -1 got.rec | grep -q " end exit 0$" || fail "the FIFO's recording ends: $(tail -1 got.rec)"
"$GRULK" --replay got.rec --screens > /dev/null || fail "the FIFO's recording does not replay"

# A store locked by another program: the game's end waits a second at most, and says so.
store=$XDG_DATA_HOME/grulk/kept-games.db
"$GRULK" --scores > /dev/null 2>&1 < /dev/null
python3 -c 'import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
open(sys.argv[1] + ".held", "w").close()
time.sleep(20)' "$store" &
locker=$!
for _ in $(seq 1 100); do [ -e "$store.held" ] && break; sleep 0.05; done
rm -f "$store.held"
type_line clear
run_grulk --seed 5 "2>" err
quit_game
started=$(date +%s%N)
wait_status > /dev/null
waited=$((($(date +%s%N) - started) / 1000000))
kill "$locker"
[ "$waited" -lt 2000 ] || fail "the locked store held the game's end for $waited ms"
tr '\n' ' ' < err | sed 's/  */ /g' | grep -qF "no score kept: $store: locked by another program for over a second." ||
  fail "the locked store: $(cat err)"

# No home: nothing is kept, and one line says so.
if [ "$(id -u)" = 0 ] && ! getent passwd 54321 > /dev/null; then
  type_line clear
  rm -f status
  type_line "$REPORT status $(command -v env) -u XDG_DATA_HOME -u XDG_STATE_HOME HOME= setpriv --reuid=54321 --regid=54321 --clear-groups $GRULK --seed 5 2> err"
  quit_game
  [ "$(wait_status)" = 0 ] || fail "no home: status $(cat status), $(cat err)"
  [ "$(cat err)" = "grulk: no score kept: there is no home folder to keep it in." ] || fail "no home: $(cat err)"
  [ -e /scores ] && fail "no home: /scores was made"
else
  echo "skipped: a user without a home needs root"
fi

# Two --resume started together, each in its own window: one continues the
# game, the other says it is continued elsewhere, starts nothing and exits 1.
# The winner is hung up, so that the next round has a game to resume.
"${TMUX_CMD[@]}" new-window -d -c "$WORK" \
  "env HOME=$HOME XDG_STATE_HOME=$XDG_STATE_HOME XDG_DATA_HOME=$XDG_DATA_HOME LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile"
in_window() { "${TMUX_CMD[@]}" send-keys -t ":$1" -l "$2"; "${TMUX_CMD[@]}" send-keys -t ":$1" Enter; }
grulk_in_window() {
  local reporter
  reporter=$(pgrep -P "$("${TMUX_CMD[@]}" display-message -t ":$1" -p '#{pane_pid}')" -x run_and_report)
  pgrep -P "$reporter" -x grulk
}
type_line clear
run_grulk --seed 5
to_first_turn
kill -HUP "$(grulk_pid)"
wait_status > /dev/null
for round in 1 2 3; do
  rm -f go status-0 status-1 err-0 err-1
  for window in 0 1; do
    in_window "$window" "clear; until [ -e go ]; do sleep 0.01; done; $REPORT status-$window $GRULK --resume 2> err-$window"
  done
  sleep 0.3
  touch go
  for _ in $(seq 1 100); do [ -s status-0 ] || [ -s status-1 ] && break; sleep 0.05; done
  sleep 0.5
  if [ -s status-0 ]; then loser=0 winner=1; else loser=1 winner=0; fi
  [ -s "status-$winner" ] && fail "round $round: neither --resume continued: $(cat err-0 err-1)"
  [ -s "status-$loser" ] || fail "round $round: both --resume continued the game"
  [ "$(cat "status-$loser")" = 1 ] || fail "round $round: the other --resume: status $(cat "status-$loser")"
  grep -qF "is being continued elsewhere" "err-$loser" || fail "round $round: the other --resume: $(cat "err-$loser")"
  grep -qF "Grulk" <("${TMUX_CMD[@]}" capture-pane -t ":$winner" -p) || fail "round $round: the winner shows no game"
  kill -HUP "$(grulk_in_window "$winner")"
  for _ in $(seq 1 100); do [ -s "status-$winner" ] && break; sleep 0.05; done
  [ "$(cat "status-$winner")" = 129 ] || fail "round $round: the winner did not end on SIGHUP"
done
"${TMUX_CMD[@]}" kill-window -t :1
rm -r "$XDG_STATE_HOME/grulk"

# A replay ends on SIGTERM and SIGHUP: the terminal restored, then dead of the signal.
awk 'NR >= 8 && $1 ~ /^[0-9.]+$/ { $1 = $1 + 60 } 1' "$REPLAYS/death.rec" > slow.rec
for signal in TERM HUP; do
  type_line clear
  run_grulk --replay slow.rec
  wait_for "Grulk" 5
  sleep 0.3
  kill -"$signal" "$(grulk_pid)"
  number=$(kill -l "$signal")
  [ "$(wait_status 5)" = $((128 + number)) ] || fail "SIG$signal during a replay: status $(cat status)"
  [ "$(cat status-how)" = "signal $number" ] || fail "SIG$signal during a replay: $(cat status-how)"
  terminal_as_before || fail "SIG$signal during a replay left the terminal changed"
done
echo "1 passed, 0 failed"
