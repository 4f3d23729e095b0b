# SIGTERM, SIGINT (Ctrl-C), SIGHUP and SIGQUIT leave the terminal as it was,
# and the program then dies of the signal itself, as its parent sees.
source "$(dirname "$0")/lib.sh"
start_shell
for signal in TERM INT HUP QUIT; do
  run_grulk
  wait_for "Grulk"
  literal " "
  wait_for "Do you wish to see the Grulk's Instructions?"
  pid=$(grulk_pid)
  [ -n "$pid" ] || fail "no grulk process"
  if [ "$signal" = INT ]; then keys C-c; else kill -"$signal" "$pid"; fi
  status=$(wait_status)
  number=$(kill -l "$signal")
  [ "$status" = $((128 + number)) ] || fail "SIG$signal: status $status, expected $((128 + number))"
  [ "$(cat "$WORK/status-how")" = "signal $number" ] || fail "SIG$signal: ended by $(cat "$WORK/status-how")"
  terminal_as_before || fail "SIG$signal changed the terminal settings"
  type_line "clear"
  wait_gone "Do you wish" 5
done

# A signal at any moment of a pause ends the game at once: it is never left
# waiting for the next key.
for i in $(seq 1 20); do
  run_grulk
  wait_for "Grulk"
  pid=$(grulk_pid)
  sleep "0.$((RANDOM % 100))"
  kill -TERM "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  kill -0 "$pid" 2>/dev/null && fail "SIGTERM $i: still running after 0.5 s"
  wait_status >/dev/null
  type_line "clear"
done

# Ctrl-C after a paste of 2 MB ends the game at once: the keys past the
# typed-ahead bound are dropped, and signals are looked at between two keys.
head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' 'z' > "$WORK/paste"
"${TMUX_CMD[@]}" load-buffer "$WORK/paste"
# (Ctrl-C comes behind the paste, so that no key of it is left for the shell.)
for way in ctrl-c; do
  run_grulk
  wait_for "Grulk"
  pid=$(grulk_pid)
  start=$(date +%s%N)
  "${TMUX_CMD[@]}" paste-buffer
  keys C-c
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.005; done
  kill -0 "$pid" 2>/dev/null && fail "$way after a 2 MB paste: still running after a second"
  echo "$way after a 2 MB paste: ended in $((($(date +%s%N) - start) / 1000000)) ms"
  wait_status >/dev/null
  type_line "clear"
done

# A crash puts the terminal back before the program dies of it.
run_grulk
wait_for "Grulk"
kill -SEGV "$(grulk_pid)"
[ "$(wait_status)" = 139 ] || fail "SIGSEGV status"
terminal_as_before || fail "a crash left the terminal changed"
type_line "clear"


# The printout into a FIFO whose reader holds it full and takes nothing: each
# ending signal still ends the game at once, the terminal as it was; with no
# signal, the write gives up after 10 seconds and says so.
type_line "cd $WORK"
mkfifo "$WORK/grulk-printout.txt"
for signal in TERM HUP INT none; do
  (exec 3<> "$WORK/grulk-printout.txt"; head -c 65536 /dev/zero >&3; exec sleep 30) &
  holder=$!
  type_line clear
  run_grulk --seed 5
  to_first_turn
  literal "q"
  wait_for "Do you want a printout?"
  pid=$(grulk_pid)
  literal "y"
  wait_for "Press any key when printer is ready."
  literal " "
  wait_for "Enter Name -->"
  type_line "X"
  sleep 0.5
  kill -0 "$pid" 2> /dev/null || fail "the printout did not wait for the stalled reader"
  if [ "$signal" = none ]; then
    wait_for "Device timeout" 12
  else
    started=$(date +%s%N)
    kill -"$signal" "$pid"
    number=$(kill -l "$signal")
    [ "$(wait_status 3)" = $((128 + number)) ] || fail "SIG$signal in a stalled printout: status $(cat "$WORK/status")"
    waited=$((($(date +%s%N) - started) / 1000000))
    [ "$waited" -lt 2000 ] || fail "SIG$signal in a stalled printout took $waited ms"
    terminal_as_before || fail "SIG$signal in a stalled printout changed the terminal settings"
  fi
  kill "$holder"
  wait "$holder" 2> /dev/null || true
done
kill -TERM "$(grulk_pid)" 2> /dev/null || true
wait_status > /dev/null

# A recording into a FIFO whose reader holds it open and reads nothing, filled
# mid-game: the next key's line stalls the game. Each ending signal ends it at
# once, the terminal as it was, the game in play kept for SIGTERM and SIGHUP
# and not for SIGINT, the recording's failure told after the game; with no
# signal, the write gives up after 10 seconds and the game goes on.
mkfifo "$WORK/stalled.rec"
kept=$XDG_STATE_HOME/grulk
for signal in TERM HUP INT none; do
  exec 7<> "$WORK/stalled.rec"
  type_line clear
  run_grulk --seed 5 --record stalled.rec "2>" err
  to_first_turn
  pid=$(grulk_pid)
  # Full to the last byte; the writes fail at once rather than wait.
  dd if=/dev/zero of="$WORK/stalled.rec" bs=4096 count=16 oflag=nonblock 2> /dev/null || true
  dd if=/dev/zero of="$WORK/stalled.rec" bs=1 count=4096 oflag=nonblock 2> /dev/null || true
  literal "p"
  sleep 0.5
  kill -0 "$pid" 2> /dev/null || fail "the recording did not wait for the stalled reader"
  screen_text | grep -qF "<Press any key to Continue>" && fail "the map came before the key was recorded"
  if [ "$signal" = none ]; then
    wait_for "<Press any key to Continue>" 12
    literal " "
    wait_for "Enter your Command."
    literal "q"
    wait_for "Do you want a printout?"
    literal "n"
    [ "$(wait_status)" = 1 ] || fail "a recording that stalled: status $(cat "$WORK/status")"
    [ "$(tail -1 "$WORK/err")" = "grulk: the recording is not whole: stalled.rec: nothing read it for 10 seconds" ] ||
      fail "a recording that stalled: $(cat "$WORK/err")"
  else
    started=$(date +%s%N)
    kill -"$signal" "$pid"
    number=$(kill -l "$signal")
    [ "$(wait_status 3)" = $((128 + number)) ] || fail "SIG$signal in a stalled recording: status $(cat "$WORK/status")"
    waited=$((($(date +%s%N) - started) / 1000000))
    [ "$waited" -lt 2000 ] || fail "SIG$signal in a stalled recording took $waited ms"
    terminal_as_before || fail "SIG$signal in a stalled recording changed the terminal settings"
    grep -qF "the recording is not whole: stalled.rec" "$WORK/err" || fail "SIG$signal: $(cat "$WORK/err")"
    saves=$(find "$kept" -name 'hangup-*.grk' 2> /dev/null | wc -l)
    if [ "$signal" = INT ]; then
      [ "$saves" = 0 ] || fail "SIGINT in a stalled recording kept the game"
    else
      [ "$saves" = 1 ] || fail "SIG$signal in a stalled recording: $saves games kept, $(cat "$WORK/err")"
      [ "$(wc -l < "$kept"/hangup-*.grk)" = 541 ] || fail "SIG$signal: the kept game is not whole"
      rm "$kept"/hangup-*.grk
    fi
  fi
  exec 7<&-
done

# A terminal that takes nothing: a game stuck writing its screen still ends
# on each ending signal, its terminal's settings as they were, and the game
# in play kept for SIGTERM and SIGHUP.
for signal in TERM HUP INT; do
  result=$(python3 "$(dirname "$0")/stalled_terminal.py" "$GRULK" "$signal") || fail "SIG$signal: $result"
  number=$(kill -l "$signal")
  grep -qx "status $((128 + number))" <<< "$result" || fail "SIG$signal on a stalled terminal: $result"
  waited=$(sed -n 's/^waited //p' <<< "$result")
  [ "$waited" -lt 2000 ] || fail "SIG$signal on a stalled terminal took $waited ms"
  grep -qx "terminal same" <<< "$result" || fail "SIG$signal on a stalled terminal: $result"
  saves=$(find "$kept" -name 'hangup-*.grk' 2> /dev/null | wc -l)
  if [ "$signal" = INT ]; then
    [ "$saves" = 0 ] || fail "SIGINT on a stalled terminal kept the game"
  else
    [ "$saves" = 1 ] || fail "SIG$signal on a stalled terminal: $saves games kept"
    [ "$(wc -l < "$kept"/hangup-*.grk)" = 541 ] || fail "SIG$signal: the kept game is not whole"
    rm "$kept"/hangup-*.grk
  fi
done

# A hang-up of the terminal itself ends the game instead of spinning.
run_grulk
wait_for "Grulk"
pid=$(grulk_pid)
"${TMUX_CMD[@]}" kill-server
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "grulk still runs after the terminal hung up"
# Ctrl-C ends the game as an ending does: the last screen stays above the
# shell's prompt, and the terminal is as it was.
start_shell
run_grulk --seed 5
to_first_turn
keys C-c
[ "$(wait_status)" = 130 ] || fail "Ctrl-C: status $(cat "$WORK/status")"
terminal_as_before || fail "Ctrl-C changed the terminal settings"
for _ in $(seq 1 40); do pane_history | grep -qF "Enter your Command." && break; sleep 0.05; done
pane_history | grep -qF "Enter your Command." || fail "Ctrl-C did not keep the last screen"
pane_history | grep -qF "Room:" || fail "Ctrl-C kept no status panel"
echo "1 passed, 0 failed"
