# shellcheck shell=bash disable=SC2034  # the pids are read by the sourcing script
# Sourced by scripts that need a sound server of their own (never the user's): a PulseAudio
# server with one null sink, on a socket in a folder the caller owns, and a background player.
# The caller stops both by the pids these functions leave in private_pulse_pid and
# private_pulse_player_pid.

# private_pulse_start <folder> [sink name]: starts the server with <folder>/runtime as its
# runtime folder and points this shell (and so everything it starts afterwards) at it and only
# at it: HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, PULSE_STATE_PATH and PULSE_SERVER all lie in
# <folder>, and no session bus is reached. The null sink is made the default output. Returns 1
# when the server does not answer within 5 s (its log is <folder>/pulse.log).
private_pulse_start() {
  local dir=$1 sink=${2:-halovane_sink}
  mkdir -p "$dir/runtime" "$dir/pulse-config" "$dir/pulse-state" "$dir/home"
  chmod 700 "$dir/runtime" "$dir/pulse-config" "$dir/pulse-state" "$dir/home"
  export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/pulse-config"
  export PULSE_STATE_PATH="$dir/pulse-state" PULSE_SERVER="unix:$dir/runtime/pulse/native"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus"
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=$sink rate=48000 channels=2" >"$dir/pulse.log" 2>&1 &
  private_pulse_pid=$!
  local _
  for _ in $(seq 250); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$private_pulse_pid" 2>/dev/null || break
    sleep 0.02
  done
  pactl info >/dev/null 2>&1 || return 1
  pactl set-default-sink "$sink" >/dev/null
}

# private_pulse_loop <file>: plays <file> over and over to the default sink in the background.
# Ending private_pulse_player_pid (TERM) also ends the player, and waits for it.
private_pulse_loop() {
  local file=$1
  (
    player=""
    trap 'if [ -n "$player" ]; then kill "$player" && wait "$player"; fi 2>/dev/null; exit 0' TERM
    while true; do
      paplay "$file" &
      player=$!
      wait "$player" || exit 0
    done
  ) &
  private_pulse_player_pid=$!
}
