# shellcheck shell=bash disable=SC2034  # pids and private_xvfb_* are read by the sourcing script
# Sourced by the measurement scripts that run the program: a private network namespace, every
# child stopped by its pid at exit, and private X servers on free display numbers.

# private_netns <flag variable> [arguments]: runs the calling script again inside a private
# network namespace, where only 127.0.0.1 exists, when the system allows one (the variable
# marks the second run); inside, brings the loopback up. Without one, the caller's settings
# still send to 127.0.0.1 only.
private_netns() {
  local flag=$1
  shift
  if [ -z "${!flag:-}" ] && unshare -rn true 2>/dev/null; then
    exec unshare -rn env "$flag=1" bash "$0" "$@"
  fi
  if [ -n "${!flag:-}" ]; then ip link set lo up; fi
}

# private_run_folder <name>: makes the run's temporary folder (in $dir) and, at exit, stops
# every pid in $pids, newest first, and removes the folder.
private_run_folder() {
  dir=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  trap private_run_cleanup EXIT
}
private_run_cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}

# private_xvfb <WxH> <first display number> [Xvfb options]: starts Xvfb on the first free
# display from that number, logging to $dir/xvfb.log, adds it to $pids and waits for its socket;
# leaves private_xvfb_display (":N") and private_xvfb_pid.
private_xvfb() {
  local size=$1 n=$2 _
  shift 2
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset "$@" >"$dir/xvfb.log" 2>&1 &
  private_xvfb_pid=$!
  private_xvfb_display=":$n"
  pids+=("$private_xvfb_pid")
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}
