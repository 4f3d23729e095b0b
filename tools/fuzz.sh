#!/usr/bin/env bash
# Fuzzes the saved-game reader for a bounded time (seconds, default 60) under
# address and undefined-behaviour sanitizers, seeded with real saved files.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus"
clang++-14 -std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  fuzz/saved_game_fuzz.cpp core/SavedGameFormat.cpp console/NumberFormat.cpp -o "$out/saved_game_fuzz"
cp tests/unit/fixtures/*.grk "$out/corpus/"
"$out/saved_game_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
  "$out/corpus" 2>&1 | tee "$out/fuzz.log" | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==[0-9]+==ERROR)' || true
if grep -qE 'ERROR|crash-|leak-|timeout-' "$out/fuzz.log"; then
  echo "fuzz: found a fault, see $out/fuzz.log" >&2
  exit 1
fi
echo "fuzz: no crash, leak or read outside an array in ${seconds}s"
