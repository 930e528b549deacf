#!/usr/bin/env bash
# CPU of the audio capture thread while a tone plays for 10 s, on a private PulseAudio server
# that this script starts and stops itself (never a user's own sound server).
# Usage: bash bench/audio-cpu.sh <build folder>     Target: under 1 % of one core.
set -euo pipefail
build=${1:?build folder}
probe="$build/bench/audio_capture_probe"
seconds=10

for tool in pulseaudio pactl paplay sox; do
  if ! command -v "$tool" >/dev/null; then
    echo "audio-cpu: skipped ($tool not installed)"
    exit 0
  fi
done
if [ ! -x "$probe" ]; then
  echo "audio-cpu: skipped ($probe not built)"
  exit 0
fi

dir=$(mktemp -d /tmp/halovane-audio-cpu.XXXXXX)
server="" player="" prober=""
cleanup() {
  for pid in $prober $player $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT

# shellcheck source=scripts/private-pulse.sh
source "$(dirname "$0")/../scripts/private-pulse.sh"
private_pulse_start "$dir" test_sink || true
server=$private_pulse_pid
pactl info >/dev/null 2>&1 || { echo "audio-cpu: private server did not start"; cat "$dir/pulse.log"; exit 1; }

sox -n -r 48000 -c 2 "$dir/tone.wav" synth $((seconds + 4)) sine 1000 vol 0.5
paplay "$dir/tone.wav" &
player=$!

"$probe" $((seconds + 3)) >"$dir/probe.out" 2>"$dir/probe.err" &
prober=$!
for _ in $(seq 250); do
  grep -q capturing "$dir/probe.out" 2>/dev/null && break
  sleep 0.02
done
grep -q capturing "$dir/probe.out" || { echo "audio-cpu: the probe did not start a capture"; cat "$dir/probe.err"; exit 1; }

thread=""
for task in /proc/$prober/task/*; do
  [ "$(cat "$task/comm" 2>/dev/null)" = "halovane-audio" ] && thread=$task
done
[ -n "$thread" ] || { echo "audio-cpu: capture thread not found"; exit 1; }

# schedstat: nanoseconds on the CPU; stat fields 14 and 15: user and system clock ticks.
run_ns() { cut -d' ' -f1 "$1/schedstat"; }
proc_ticks() { awk '{ print $14 + $15 }' "/proc/$prober/stat"; }
sleep 1 # let the stream settle
t0=$(date +%s%N); c0=$(run_ns "$thread"); p0=$(proc_ticks)
sleep "$seconds"
t1=$(date +%s%N); c1=$(run_ns "$thread"); p1=$(proc_ticks)
hz=$(getconf CLK_TCK)

awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v p=$((p1 - p0)) -v hz="$hz" 'BEGIN {
  printf "capture thread CPU: %.3f %% of one core over %.1f s (target < 1 %%)\n", 100 * c / t, t / 1e9
  printf "whole probe process (capture + 10 ticks/s on the UI thread): %.2f %%\n", 100 * p / hz / (t / 1e9)
}'
wait "$prober" && sed -n 's/^/probe: /p' "$dir/probe.out" | tail -1 || echo "audio-cpu: the capture did not survive the run"
prober=""
