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
grep -qF "no score kept: $store: locked by another program for over a second." err ||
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
