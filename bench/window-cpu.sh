#!/usr/bin/env bash
# CPU (share of one core) and peak resident memory of the real program, 30 s per section, under
# a private 1920x1080 Xvfb, sending to the virtual controller on 127.0.0.1:10080: screen
# ambience at the fastest speed, music rhythm with a tone playing on a private PulseAudio
# server, and the rainbow effect.
# Usage: bash bench/window-cpu.sh <build folder>   Targets: screen < 3 %, music and effects < 2 %,
# resident memory < 100 MB.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${BENCH_SECONDS:-30}
app="$build/src/app/halovane"
sim="$build/tools/sim/halovane-sim"
for p in "$app" "$sim"; do
  [ -x "$p" ] || { echo "window-cpu: skipped ($p not built)"; exit 0; }
done
command -v Xvfb >/dev/null || { echo "window-cpu: skipped (Xvfb not installed)"; exit 0; }

# shellcheck source=scripts/private-run.sh
source "$(dirname "$0")/../scripts/private-run.sh"
private_netns HALOVANE_BENCH_NETNS "$@"
private_run_folder halovane-window-cpu

private_xvfb 1920x1080 130
export DISPLAY="$private_xvfb_display"

# A private sound server with a tone playing, when the tools are there.
audio="no sound server (music mode measured without capture)"
if command -v pulseaudio >/dev/null && command -v paplay >/dev/null && command -v sox >/dev/null; then
  # shellcheck source=scripts/private-pulse.sh
  source "$(dirname "$0")/../scripts/private-pulse.sh"
  started=0
  private_pulse_start "$dir" bench_sink && started=1
  pids+=("$private_pulse_pid")
  if [ "$started" = 1 ]; then
    sox -n -r 48000 -c 2 "$dir/tone.wav" synth 3 sine 220 sine 880 vol 0.5
    private_pulse_loop "$dir/tone.wav"
    pids+=("$private_pulse_player_pid")
    audio="tone on a private PulseAudio server"
  fi
fi

"$sim" --address 127.0.0.1 --port 10080 --layout 20,33,20,37 >"$dir/sim.log" 2>&1 &
pids+=($!)
sleep 0.3

mkdir -p "$dir/appdata/Prismatek"
hz=$(getconf CLK_TCK)
echo "window-cpu: ${seconds} s per section, Xvfb 1920x1080, $audio"
measure() {
  local label=$1 target=$2 display_ini=$3
  cat >"$dir/appdata/Prismatek/config.ini" <<INI
[Network]
IP=127.0.0.1
[Device]
DeviceID=
[LED]
Left=20
Top=33
Right=20
Bottom=37
[Display]
$display_ini
INI
  mkdir -p -m 700 "$dir/runtime" # a single-instance socket of its own
  APPDATA="$dir/appdata" XDG_RUNTIME_DIR="$dir/runtime" "$app" >"$dir/app-$label.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 3 # start-up and the first slide
  local t0 c0 t1 c1 hwm
  t0=$(date +%s%N)
  c0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep "$seconds"
  t1=$(date +%s%N)
  c1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v hz="$hz" -v m="$hwm" -v l="$label" -v g="$target" 'BEGIN {
    printf "%-8s CPU %5.2f %% of one core (target < %s %%), peak resident %5.1f MB (target < 100 MB)\n",
      l, 100 * c / hz / (t / 1e9), g, m / 1024
  }'
}
measure screen 3 $'SectionIndex=1\nSyncMode=1'
measure music 2 $'SectionIndex=2\nSectionSubIndex_2=1'
measure effects 2 $'SectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1'
