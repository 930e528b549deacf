#!/usr/bin/env bash
# make screenshots: the main window in each of its five sections, in Chinese and in English,
# rendered under a private Xvfb into docs/screenshots/.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/docs/screenshots"
app="$build/src/app/halovane"
[ -x "$app" ] || { echo "screenshots: $app is not built" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

# Nothing the program sends may leave the machine: a private network namespace when allowed;
# the settings below send to 127.0.0.1 only in any case.
if [ -z "${HALOVANE_SHOTS_NETNS:-}" ] && unshare -rn true 2>/dev/null; then
  exec unshare -rn env HALOVANE_SHOTS_NETNS=1 bash "$0" "$@"
fi
[ -n "${HALOVANE_SHOTS_NETNS:-}" ] && ip link set lo up

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

n=120
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
# A large screen, so a notice centred on it never covers the window at the top left.
Xvfb ":$n" -screen 0 2560x1440x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"

mkdir -p "$out" "$work/Prismatek"
names=(screen music effects schemes colors)
for lang in zh:0 en:1; do
  code=${lang%%:*}
  ordinal=${lang##*:}
  for section in 1 2 3 4 5; do
    cat >"$work/Prismatek/config.ini" <<INI
[Network]
IP=127.0.0.1
[Device]
DeviceID=
Language=$ordinal
[Display]
SectionIndex=$section
SectionSubIndex_2=3
SectionSubIndex_3=1
SectionSubIndex_4=7
SectionSubIndex_5=9
EffectIndex=1
INI
    APPDATA="$work" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    id=""
    for _ in $(seq 100); do
      id=$(xdotool search --name 'Halovane.+' 2>/dev/null | head -1 || true)
      [ -n "$id" ] && break
      sleep 0.1
    done
    [ -n "$id" ] || { echo "screenshots: the window did not appear" >&2; cat "$work/app.log" >&2; exit 1; }
    sleep 1.5 # the slide and the first frames
    # The start-up notice about missing audio (no sound server here) would cover the window.
    for box in $(xdotool search --name '^Halovane$' 2>/dev/null || true); do
      xdotool windowunmap "$box" 2>/dev/null || true
    done
    sleep 0.3
    file="$out/${code}-${section}-${names[section - 1]}.png"
    import -window "$id" "$file"
    echo "screenshots: $file"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  done
done
