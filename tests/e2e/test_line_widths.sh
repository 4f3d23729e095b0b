# Every line the program prints fits 80 columns, under a long command path
# and long folders: the words after a game (its place, the printout, a game
# saved at a hang-up, one damaged), a usage error, --help and --version.
# The command path (61 columns) fits a line, with its option, but not after
# the words that lead to it.
source "$(dirname "$0")/lib.sh"

LONG=$WORK/a-folder-with-a-rather-long-name1
mkdir -p "$LONG"
ln -s "$GRULK" "$LONG/grulk"
LONG_GRULK=$LONG/grulk

[ "${#LONG_GRULK}" = 61 ] || fail "the long command path is ${#LONG_GRULK} columns"

check_widths() {
  local file=$1 what=$2 line
  [ -s "$file" ] || fail "$what: nothing printed"
  while IFS= read -r line; do
    [ "${#line}" -le 80 ] || fail "$what: a line of ${#line} columns: $line"
  done < "$file"
}

"$LONG_GRULK" --help > "$WORK/help" && check_widths "$WORK/help" "--help"
"$LONG_GRULK" --version > "$WORK/version" && check_widths "$WORK/version" "--version"
"$LONG_GRULK" --seed x 2> "$WORK/usage" || check_widths "$WORK/usage" "a usage error"
"$LONG_GRULK" --sc 2> "$WORK/ambiguous" || check_widths "$WORK/ambiguous" "an ambiguous option"
"$LONG_GRULK" --resume 2> "$WORK/resume" || check_widths "$WORK/resume" "--resume without a game"
grep -q '^grulk: ' "$WORK/resume" || fail "--resume: $(cat "$WORK/resume")"

start_shell
type_line "cd $LONG"
# A hang-up saves the game in play: the words name the file and the way back.
type_line "$LONG_GRULK --seed 5 2> $WORK/hangup.err; echo \$? > $WORK/status"
to_first_turn
kill -HUP "$(grulk_pid)"
wait_status > /dev/null
check_widths "$WORK/hangup.err" "after a hang-up"
grep -qF "$XDG_STATE_HOME/grulk/hangup-" "$WORK/hangup.err" || fail "the saved game is not named: $(cat "$WORK/hangup.err")"

# A damaged game saved at a hang-up beside it; a game quit with a printout.
printf 'not a saved game\n' > "$XDG_STATE_HOME/grulk/hangup-00000000T000000.grk"
rm -f "$WORK/status"
type_line "clear; $LONG_GRULK --seed 5 2> >(tee $WORK/end.err >&2); echo \$? > $WORK/status"
to_first_turn
literal "q"
wait_for "Do you want a printout?"
literal "y"
wait_for "Press any key when printer is ready."
literal " "
wait_for "Enter Name -->?"
type_line "Tester"
[ "$(wait_status)" = 0 ] || fail "quit status"
check_widths "$WORK/end.err" "after a game"
for words in "place 1 of 1 kept game." "are listed by $LONG_GRULK --scores" \
  "is replayed by $LONG_GRULK --watch 1" "the printout is in $LONG/grulk-printout.txt." \
  "it is continued by $LONG_GRULK --resume" "is damaged; it is kept aside as"; do
  tr '\n' ' ' < "$WORK/end.err" | sed 's/  */ /g' | grep -qF -- "$words" || fail "not said: $words
$(cat "$WORK/end.err")"
done
# No word is broken by the terminal: every line printed fits the pane.
for _ in $(seq 1 40); do pane_history | grep -qF "the printout is in" && break; sleep 0.05; done
pane_history | grep -qxF "grulk: this game scored 0, place 1 of 1 kept game." || fail "the place's line is cut"
"$LONG_GRULK" --watch 2 --screens < /dev/null 2> "$WORK/watch.err" > /dev/null && fail "--watch 2 played"
grep -qxF "grulk: there is no game at place 2 (1 kept game)" "$WORK/watch.err" || fail "--watch 2: $(cat "$WORK/watch.err")"
echo "1 passed, 0 failed"
