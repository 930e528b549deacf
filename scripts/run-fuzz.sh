#!/usr/bin/env bash
# Runs every libFuzzer target in BUILD/fuzz for SECONDS each, keeping a corpus per
# target under BUILD/fuzz-corpus, and prints how many inputs each one executed.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz targets"; exit 0; fi
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus="$build/fuzz-corpus/$name"
  seeds="$(dirname "$0")/../tests/fuzz/seeds/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  log="$build/fuzz-$name.log"
  echo "== $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -print_final_stats=1 "${dirs[@]}" >"$log" 2>&1 || {
    tail -n 40 "$log"; echo "$name FAILED"; exit 1; }
  runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  echo "$name: $runs inputs executed, no crash"
done
