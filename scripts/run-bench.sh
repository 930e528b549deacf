#!/usr/bin/env bash
# Runs every benchmark program in BUILD/bench, then every bench/*.sh measurement script.
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
for s in "$here"/bench/*.sh; do
  echo "== $(basename "$s")"
  bash "$s" "$build"
done
