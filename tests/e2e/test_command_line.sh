# The command line: help, version and usage errors; seeds; a recording and
# its replay; --load; a game kept at a hang-up and --resume; kept scores.
source "$(dirname "$0")/lib.sh"

# Help and version on standard output with status 0, in long and short
# form; mistakes on standard error in one line and a hint, status 2.
version=$(sed -n 's/^project(grulk VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for help in --help -h; do
  out=$("$GRULK" $help) || fail "$help status"
  echo "$out" | grep -q -- "--replay FILE" || fail "$help text"
done
for asked in --version -V; do
  "$GRULK" $asked > "$WORK/version" || fail "$asked status"
  [ "$(head -1 "$WORK/version")" = "grulk $version" ] || fail "$asked: $(head -1 "$WORK/version")"
  grep -q "Copyright .* the Grulk developers" "$WORK/version" || fail "$asked: no copyright"
  grep -q "MIT" "$WORK/version" || fail "$asked: no licence"
done
for mistake in "--bogus" "--seed" "--seed=-4" "--screens" "--replay x --seed 1" "--replay x --speed 1e-300" \
  "--replay x --speed 2000" "--all" "-- play" "-x"; do
  # shellcheck disable=SC2086
  status=0
  "$GRULK" $mistake > "$WORK/out" 2> "$WORK/err" < /dev/null || status=$?
  [ "$status" = 2 ] || fail "$mistake: status $status"
  [ -s "$WORK/out" ] && fail "$mistake: wrote to standard output"
  head -1 "$WORK/err" | grep -q '^grulk: ' || fail "$mistake: first line $(head -1 "$WORK/err")"
  [ "$(sed -n 2p "$WORK/err")" = "Try 'grulk --help' for more information." ] || fail "$mistake: no hint"
  [ "$(wc -l < "$WORK/err")" = 2 ] || fail "$mistake: more than the line and the hint"
done
[ "$("$GRULK" --scores < /dev/null)" = "no scores yet (in $XDG_DATA_HOME/grulk/kept-games.db)" ] ||
  fail "--scores without a file: $("$GRULK" --scores < /dev/null)"
# A reader of the kept games leaves a fresh home as it found it.
fresh=$WORK/fresh-home
mkdir "$fresh"
none="no scores yet (in $fresh/.local/share/grulk/kept-games.db)"
for case in "--scores|0|$none|" "--scores --all|0|$none|" \
  "--watch 1|1||grulk: there is no game at place 1 (0 kept games)" \
  "--send 1 --board-name Tess|1||grulk: there is no game at place 1 (0 kept games)"; do
  IFS='|' read -r asked want_status want_out want_err <<< "$case"
  status=0
  # shellcheck disable=SC2086
  env -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$fresh" "$GRULK" $asked < /dev/null > "$WORK/out" 2> "$WORK/err" ||
    status=$?
  [ "$status" = "$want_status" ] && [ "$(cat "$WORK/out")" = "$want_out" ] &&
    [ "$(cat "$WORK/err")" = "$want_err" ] || fail "$asked in a fresh home: status $status, $(cat "$WORK/out" "$WORK/err")"
  [ -z "$(ls -A "$fresh")" ] || fail "$asked in a fresh home made $(find "$fresh" -mindepth 1)"
done
[ -e "$XDG_DATA_HOME" ] && fail "--scores made $XDG_DATA_HOME"

start_shell

# The same seed gives the same game.
first_panel() {
  rm -f "$WORK/status"
  type_line "$GRULK --seed 99 $*; echo \$? > status"
  to_first_turn
  screen_text | sed -n 1,23p
}
one=$(first_panel)
stop_grulk; type_line clear
two=$(first_panel --record game.rec)
[ "$one" = "$two" ] || fail "seed 99 gave two different games"

# A recorded game: a move, a save; then quit with the final score.
move_to_an_adjacent_room
panel=$(screen_text | sed -n 1,10p)
literal "v"
wait_for "Enter filename to save to"
type_line "played.grk"
wait_for "Enter your Command."
stop_grulk
grep -q ' end signal 2$' "$WORK/game.rec" || fail "recording without its end: $(tail -1 "$WORK/game.rec")"
type_line clear

# The replay shows it, fast, and the saved file stays as the game left it.
cp "$WORK/played.grk" "$WORK/played.before"
rm -f "$WORK/status"
type_line "$GRULK --replay game.rec --speed 20; echo \$? > status"
wait_for "Grulk"
[ "$(wait_status 20)" = 0 ] || fail "replay status"
# The screen kept after it is the recorded game's last one.
[ "$(screen_text | sed -n 2,11p)" = "$panel" ] || fail "the replay ended elsewhere"
cmp -s "$WORK/played.grk" "$WORK/played.before" || fail "the replay wrote the saved game"
"$GRULK" --replay "$WORK/game.rec" --screens > "$WORK/screens" < /dev/null || fail "--screens status"
grep -qF "Enter filename to save to -->? played.grk" "$WORK/screens" || fail "--screens lacks the save prompt"
[ "$(grep -c $'^\f$' "$WORK/screens")" -gt 5 ] || fail "--screens wrote too few screens"
while IFS= read -r row; do
  [ "${#row}" = 80 ] || [ "$row" = $'\f' ] || fail "--screens row of ${#row} characters: '$row'"
done < "$WORK/screens"

# q ends a replay at once.
type_line clear
rm -f "$WORK/status"
type_line "$GRULK --replay game.rec; echo \$? > status"
wait_for "Grulk"
literal "q"
[ "$(wait_status 3)" = 0 ] || fail "q did not end the replay"

# --load starts with the saved game.
type_line clear
rm -f "$WORK/status"
type_line "$GRULK --load played.grk; echo \$? > status"
to_first_turn
[ "$(screen_text | sed -n 1,10p)" = "$panel" ] || fail "--load: another status panel"
stop_grulk

# A hang-up keeps the game in play; --resume continues it, and uses it up.
for way in kill ctrl-z; do
  "${TMUX_CMD[@]}" kill-server; sleep 0.2
  start_shell
  type_line "$GRULK --load played.grk"
  to_first_turn
  pid=$(grulk_pid)
  [ "$way" = ctrl-z ] && { keys C-z; sleep 0.5; }
  "${TMUX_CMD[@]}" kill-server
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$way: grulk still runs after the hang-up"
  ls "$XDG_STATE_HOME"/grulk/hangup-*.grk > /dev/null 2>&1 || fail "$way: nothing kept at the hang-up"
  start_shell
  rm -f "$WORK/status"
  type_line "$GRULK --resume 2> resume.err; echo \$? > status"
  to_first_turn
  [ "$(screen_text | sed -n 1,10p)" = "$panel" ] || fail "$way: --resume shows another status panel"
  ls "$XDG_STATE_HOME"/grulk/hangup-*.grk > /dev/null 2>&1 && fail "$way: the kept game was not used up"
  stop_grulk
done

# A game that ends is scored; --scores lists it without a terminal.
type_line clear
rm -f "$WORK/status"
type_line "$GRULK --seed 5; echo \$? > status"
to_first_turn
literal "q"
wait_for "Do you want a printout?"
literal "n"
[ "$(wait_status)" = 0 ] || fail "quit status"
"$GRULK" --scores --all --tsv < /dev/null > "$WORK/tsv" || fail "--tsv status"
head -1 "$WORK/tsv" | grep -qx 'grulk-scores 1' || fail "score file header"
tail -1 "$WORK/tsv" | grep -qP '\tquit\t1\t0\t200\t100\t100\t0\t0\t5$' || fail "score line: $(tail -1 "$WORK/tsv")"
[ -e "$XDG_DATA_HOME/grulk/scores" ] && fail "the old score file was written"
"$GRULK" --scores < /dev/null > "$WORK/scores" || fail "--scores status"
grep -qF "$XDG_DATA_HOME/grulk/kept-games.db" "$WORK/scores" || fail "--scores does not name the store"
grep -qE '^ +1  0 +quit' "$WORK/scores" || fail "--scores table: $(cat "$WORK/scores")"

# The game kept with its score is watched again: the same screens as the
# game had; a place without a game is one line, status 1.
"$GRULK" --watch 1 --screens < /dev/null > "$WORK/watched" || fail "--watch status"
grep -qF "Do you want a printout?" "$WORK/watched" || fail "--watch did not show the game's end"
[ "$(stat -c %a "$XDG_DATA_HOME"/grulk/kept-games.db)" = 600 ] || fail "the kept games are not private"
status=0
"$GRULK" --watch 2 --screens < /dev/null > "$WORK/out" 2> "$WORK/err" || status=$?
[ "$status" = 1 ] && [ "$(wc -l < "$WORK/err")" = 1 ] || fail "--watch 2: status $status, $(cat "$WORK/err")"
grep -qF "no game at place 2 (1 kept game)" "$WORK/err" || fail "--watch 2: $(cat "$WORK/err")"
# A kept game's recording written out as --record writes one.
"$GRULK" --watch 1 --record "$WORK/kept.rec" < /dev/null || fail "--watch 1 --record status"
"$GRULK" --replay "$WORK/kept.rec" --screens < /dev/null | cmp -s - "$WORK/watched" || fail "the written recording differs"
[ "$(stat -c %a "$WORK/kept.rec")" = 600 ] || fail "the written recording is not private"
# An old score file is imported into a new store.
rm "$XDG_DATA_HOME"/grulk/kept-games.db*
# A death with a few games kept: the line below the last screen gives its place.
printf 'grulk-scores 1\n' > "$XDG_DATA_HOME/grulk/scores"
for score in 500 40 0; do
  printf '2026-12-01T10:00:00+00:00\tquit\t1\t%s\t0\t0\t0\t0\t0\t1\t-\n' "$score" >> "$XDG_DATA_HOME/grulk/scores"
done
sed '1s/^[^,]*,[^,]*,/1,1,/' "$WORK/played.grk" > "$WORK/dying.grk"
type_line clear
rm -f "$WORK/status"
type_line "$GRULK --load dying.grk 2> place.err; echo \$? > status"
to_first_turn
read -r -a rooms <<< "$(columns 13 21 62)"
literal "m"
wait_for "Enter room to move to."
type_line "${rooms[0]}"
[ "$(wait_status 20)" = 0 ] || fail "death status"
pane_history | grep -qF "You are dead." || fail "no death screen"
grep -qE "^grulk: this game scored [0-9.E+]+, place [34] of 4 kept games\.$" "$WORK/place.err" &&
  tr '\n' ' ' < "$WORK/place.err" | grep -qE "listed by +[^ ]*grulk --scores .* replayed by +[^ ]*grulk --watch [34] $" ||
  fail "the line after a death: $(cat "$WORK/place.err")"

# A game killed at the printout's question is kept as it ended: its score,
# and its recording up to the ending, which replays to that question.
seed=700
for signal in KILL TERM HUP; do
  seed=$((seed + 1))
  type_line clear
  run_grulk --seed "$seed"
  to_first_turn
  literal "q"
  wait_for "Do you want a printout?"
  kill -"$signal" "$(grulk_pid)"
  wait_status > /dev/null
  "$GRULK" --scores --all --tsv < /dev/null > "$WORK/tsv"
  grep -qP "\tquit\t1\t0\t200\t100\t100\t0\t0\t$seed\$" "$WORK/tsv" || fail "SIG$signal at the printout: not kept"
  place=$("$GRULK" --scores --all < /dev/null | grep -nP "\s$seed\$" | cut -d: -f1)
  "$GRULK" --watch $((place - 3)) --screens < /dev/null > "$WORK/watched" 2> /dev/null || true
  grep -qF "Do you want a printout?" "$WORK/watched" || fail "SIG$signal at the printout: the recording stops short"
done
echo "1 passed, 0 failed"
