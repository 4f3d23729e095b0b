#!/usr/bin/env bash
# Fuzzes each reader of outside bytes for a bounded time (seconds shared among
# the targets, default 60) under address and undefined-behaviour sanitizers,
# seeded with real files.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- --quiet
# target | seed files
targets=(
  "saved_game_fuzz|tests/support/fixtures/*.grk"
  "recording_fuzz|tests/replays/*.rec"
  "kept_games_fuzz|fuzz/corpus/kept_games/*"
  "json_fuzz|fuzz/corpus/json/*"
)
share=$((seconds / ${#targets[@]}))
[ "$share" -ge 1 ] || share=1
status=0
for entry in "${targets[@]}"; do
  name=${entry%%|*}
  corpus=$out/corpus-$name
  mkdir -p "$corpus"
  # shellcheck disable=SC2086
  cp ${entry#*|} "$corpus/"
  "$out/fuzz/$name" -max_total_time="$share" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    "$corpus" >"$out/$name.log" 2>&1 || true
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR)' \
    "$out/$name.log" | sed "s/^/$name: /" || true
  if grep -qE 'ERROR|crash-|leak-|timeout-' "$out/$name.log"; then
    echo "fuzz: $name found a fault, see $out/$name.log" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "fuzz: no crash, leak or read outside an array in ${seconds}s"
exit "$status"
