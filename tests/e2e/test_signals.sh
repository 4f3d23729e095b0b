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

# A hang-up of the terminal itself ends the game instead of spinning.
run_grulk
wait_for "Grulk"
pid=$(grulk_pid)
"${TMUX_CMD[@]}" kill-server
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "grulk still runs after the terminal hung up"
echo "1 passed, 0 failed"
