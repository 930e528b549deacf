#!/usr/bin/env bash
# make run: the virtual controller with its terminal preview on 127.0.0.1:10080, fed by the
# demo sender for DEMO_SECONDS seconds (60 unless told otherwise). Ctrl-C stops both.
set -euo pipefail
build=${1:?build folder}
seconds=${DEMO_SECONDS:-60}
port=${DEMO_PORT:-10080}
layout=${DEMO_LAYOUT:-15,30,15,30}
sim="$build/tools/sim/halovane-sim"
demo="$build/tools/sim/halovane-demo"
for p in "$sim" "$demo"; do
  [ -x "$p" ] || { echo "run-demo: $p is not built" >&2; exit 1; }
done

sim_pid=""
demo_pid=""
cleanup() {
  trap - EXIT INT TERM
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$demo_pid" ] && wait "$demo_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && wait "$sim_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The controller ends by itself a little after the demo, in case this script is killed hard.
"$sim" --address 127.0.0.1 --port "$port" --layout "$layout" --indicator on:00A0FF \
  --preview --duration $((seconds + 5)) &
sim_pid=$!
sleep 0.5
if ! kill -0 "$sim_pid" 2>/dev/null; then
  wait "$sim_pid" || true
  echo "run-demo: the virtual controller did not start (is port $port in use? try DEMO_PORT=...)" >&2
  sim_pid=""
  exit 1
fi
"$demo" --port "$port" --layout "$layout" --seconds "$seconds" 2>/dev/null &
demo_pid=$!
wait "$demo_pid" || true
demo_pid=""
sleep 0.3
