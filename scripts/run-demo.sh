#!/usr/bin/env bash
# make run: the virtual controller with its terminal preview on 127.0.0.1:10080 and the program
# with a demo settings folder inside the build tree (controller address 127.0.0.1, no device
# bound, the effects section playing the rainbow). Without a display a private Xvfb is started.
# Ctrl-C stops everything. DEMO_SECONDS=n ends the demo after n seconds.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
seconds=${DEMO_SECONDS:-0}
sim="$build/tools/sim/halovane-sim"
app="$build/src/app/halovane"
for p in "$sim" "$app"; do
  [ -x "$p" ] || { echo "run-demo: $p is not built" >&2; exit 1; }
done

# Where it is allowed, run in a private network namespace: only 127.0.0.1 exists there, so
# nothing (not even a discovery broadcast from the binding wizard) can leave the machine.
if [ -z "${HALOVANE_DEMO_NETNS:-}" ] && unshare -rn true 2>/dev/null; then
  exec unshare -rn env HALOVANE_DEMO_NETNS=1 bash "$0" "$@"
fi
if [ -n "${HALOVANE_DEMO_NETNS:-}" ]; then
  ip link set lo up
  echo "run-demo: private network namespace: only 127.0.0.1 is reachable"
else
  echo "run-demo: no private network namespace here; the demo settings send to 127.0.0.1 only"
fi

appdata="$build/demo-appdata"
mkdir -p "$appdata/Prismatek"
# Rewritten on every run, so the controller address is always the local one.
cat >"$appdata/Prismatek/config.ini" <<'EOF'
[Network]
IP=127.0.0.1
Port=10080
[Device]
DeviceID=
[LED]
Left=15
Top=30
Right=15
Bottom=30
[Display]
SectionIndex=3
SectionSubIndex_3=1
EffectIndex=1
EOF

pids=()
cleanup() {
  trap - EXIT INT TERM
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$build/demo-xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  echo "run-demo: no display found: started a private Xvfb on :$n (the window is not visible;"
  echo "          the light shows in the preview below)"
fi

sim_args=(--address 127.0.0.1 --port 10080 --layout 15,30,15,30 --indicator on:00A0FF --preview)
[ "$seconds" -gt 0 ] && sim_args+=(--duration $((seconds + 2)))
"$sim" "${sim_args[@]}" &
pids+=($!)
sleep 0.5
if ! kill -0 "${pids[-1]}" 2>/dev/null; then
  echo "run-demo: the virtual controller did not start (is UDP port 10080 in use?)" >&2
  exit 1
fi

APPDATA="$appdata" "$app" >"$build/demo-halovane.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
echo "run-demo: halovane is running (log: $build/demo-halovane.log); Ctrl-C stops the demo"
if [ "$seconds" -gt 0 ]; then
  sleep "$seconds"
else
  wait "$app_pid" || true
fi
