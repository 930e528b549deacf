#!/usr/bin/env bash
# Whole-program cost of the screen section: CPU of the program plus the X server per frame that
# reaches the virtual controller (127.0.0.1), at the fastest speed, for each way of reducing the
# screen (fast and exact: scaled on the server; cpu: a server without RENDER, so the screen's
# edge bands are fetched and reduced on the CPU), at 1920x1080 and 3840x2160, with a busy picture
# and with a film between black bars behind the window. Rounds interleave every size, way and
# scene (the order rotating); each measurement runs BENCH_SECONDS (30) on a fresh private Xvfb.
# The way "tray" is the fast way with the window hidden in the tray (--silent), as the program
# runs when it starts with the session. BENCH_SIZES, BENCH_WAYS and BENCH_SCENES
# (space-separated) narrow the runs.
# The reference is the CPU (this program + server) of one raw full-screen MIT-SHM grab, measured
# by bench_capture --raw-cpu just before: back to back (caches warm), and 150 ms apart as the
# program grabs (caches as cold as the program's).
# Usage: bash bench/capture-cpu.sh <build folder>
# Targets: program + X server per frame <= 1.0x one raw grab at both sizes; the program alone
# under 1 % of one core at 1920x1080.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${BENCH_SECONDS:-30}
rounds=${BENCH_ROUNDS:-2}
app="$build/src/app/halovane"
sim="$build/tools/sim/halovane-sim"
raw="$build/bench/bench_capture"
for p in "$app" "$sim" "$raw"; do
  [ -x "$p" ] || { echo "capture-cpu: skipped ($p not built)"; exit 0; }
done
command -v Xvfb >/dev/null || { echo "capture-cpu: skipped (Xvfb not installed)"; exit 0; }

# shellcheck source=scripts/private-run.sh
source "$(dirname "$0")/../scripts/private-run.sh"
private_netns HALOVANE_BENCH_NETNS "$@"
private_run_folder halovane-capture-cpu

# Nanoseconds on a CPU of every thread of a process.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'
}
# Colour frames the controller has received so far.
frames() { grep -c '"cmd":1,' "$1" 2>/dev/null || true; }

echo "capture-cpu: reference, one raw MIT-SHM grab of the whole screen (bench_capture --raw-cpu)"
"$raw" --raw-cpu --rounds=101 | tee "$dir/raw.txt"

"$sim" --address 127.0.0.1 --port 10080 --layout 20,33,20,37 --record "$dir/frames.jsonl" \
  >"$dir/sim.log" 2>&1 &
pids+=($!)
sleep 0.3
mkdir -p "$dir/appdata/Prismatek"
# A runtime folder of its own, so that another instance running elsewhere does not stop ours.
mkdir -m 700 "$dir/runtime"

measure() { # size way scene
  local size=$1 way=$2 scene=$3 extension=() quality=fast film=()
  [ "$scene" = film ] && film=(--film)
  [ "$way" = exact ] && quality=exact
  [ "$way" = cpu ] && extension=(-extension RENDER)
  local args=()
  [ "$way" = tray ] && args=(--silent) # fast, started as the session starts it: in the tray
  private_xvfb "$size" 140 "${extension[@]}"
  local xpid=$private_xvfb_pid
  # The scene behind the program's window: a busy picture, or a film between black bars.
  "$raw" --paint="$private_xvfb_display" --size="$size" "${film[@]}"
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
SectionIndex=1
SyncMode=1
CaptureQuality=$quality
INI
  DISPLAY="$private_xvfb_display" APPDATA="$dir/appdata" XDG_RUNTIME_DIR="$dir/runtime" "$app" "${args[@]}" >"$dir/app.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 3 # start-up and the first slide
  local t0 a0 x0 f0 t1 a1 x1 f1 chosen
  t0=$(date +%s%N); a0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xpid"); f0=$(frames "$dir/frames.jsonl")
  sleep "$seconds"
  t1=$(date +%s%N); a1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xpid"); f1=$(frames "$dir/frames.jsonl")
  kill "$pid" "$xpid"
  wait "$pid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  chosen=$(grep -o 'screen capture: .*' "$dir/app.log" | head -1)
  local rawms pacedms
  rawms=$(awk -v s="$size" '$2 == s { print $3 }' "$dir/raw.txt")
  pacedms=$(awk -v s="$size" '$2 == s { print $4 }' "$dir/raw.txt")
  awk -v size="$size" -v way="$way" -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v t=$((t1 - t0)) \
    -v scene="$scene" -v f=$((f1 - f0)) -v raw="$rawms" -v paced="$pacedms" -v chosen="$chosen" 'BEGIN {
    per = (a + x) / 1e6 / (f > 0 ? f : 1)
    printf "%-10s %-6s %-7s frames %4d  program %5.2f %% of a core  program+X %7.3f ms/frame = %5.2fx raw grab, %5.2fx paced raw grab (%s)\n",
      size, way, scene, f, 100 * a / t, per, per / raw, per / paced, chosen
  }' | tee -a "$dir/results.txt"
}

echo "capture-cpu: ${seconds} s per measurement, ${rounds} rounds"
read -ra sizes <<<"${BENCH_SIZES:-1920x1080 3840x2160}"
read -ra ways <<<"${BENCH_WAYS:-fast exact cpu tray}"
read -ra scenes <<<"${BENCH_SCENES:-picture film}"
runs=()
for s in "${sizes[@]}"; do
  for w in "${ways[@]}"; do for c in "${scenes[@]}"; do runs+=("$s $w $c"); done; done
done
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < ${#runs[@]}; k++)); do
    # shellcheck disable=SC2086
    measure ${runs[(k + r) % ${#runs[@]}]}
  done
done
echo "capture-cpu: medians over the rounds"
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for s in "${sizes[@]}"; do
  for w in "${ways[@]}"; do
    for c in "${scenes[@]}"; do
      sel() { awk -v s="$s" -v w="$w" -v c="$c" -v f="$1" '$1 == s && $2 == w && $3 == c { sub(/x$/, "", $f); print $f }' "$dir/results.txt"; }
      printf "%-10s %-6s %-7s program %5.2f %% of a core  program+X %7.3f ms/frame = %5.2fx raw grab, %5.2fx paced\n" \
        "$s" "$w" "$c" "$(sel 7 | median)" "$(sel 13 | median)" "$(sel 16 | median)" "$(sel 19 | median)"
    done
  done
done
