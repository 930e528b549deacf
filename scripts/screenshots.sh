#!/usr/bin/env bash
# make screenshots: the main window in each of its five sections, in Chinese, English, German
# and Russian, rendered into docs/screenshots/ as a user sees it: on a private Xvfb whose desktop
# shows a colourful picture (the one the screen section samples), with music playing on a
# private PulseAudio server (the one the music section listens to). Each shot is the window with
# a band of the desktop round it.
#
# Still mode, for comparing two builds pixel for pixel (scripts/compare-screenshots.sh):
#   HALOVANE_SHOTS_STILL=1 HALOVANE_SHOTS_OUT=<folder> bash scripts/screenshots.sh <build folder>
# plays no music, so the spectrum stays flat, and writes the shots into <folder>.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out="${HALOVANE_SHOTS_OUT:-$root/docs/screenshots}"
still="${HALOVANE_SHOTS_STILL:-}"
app="$build/src/app/halovane"
[ -x "$app" ] || { echo "screenshots: $app is not built" >&2; exit 1; }
for tool in Xvfb xdotool import convert display pulseaudio pactl paplay sox; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

# Nothing the program sends may leave the machine: a private network namespace when allowed;
# the settings below send to 127.0.0.1 only in any case.
if [ -z "${HALOVANE_SHOTS_NETNS:-}" ] && unshare -rn true 2>/dev/null; then
  exec unshare -rn env HALOVANE_SHOTS_NETNS=1 bash "$0" "$@"
fi
[ -n "${HALOVANE_SHOTS_NETNS:-}" ] && ip link set lo up

# shellcheck source=scripts/private-pulse.sh
source "$root/scripts/private-pulse.sh"

work=$(mktemp -d /tmp/halovane-shots.XXXXXX)
xvfb_pid=""
app_pid=""
private_pulse_pid=""
private_pulse_player_pid=""
cleanup() {
  for pid in "$app_pid" "$private_pulse_player_pid" "$private_pulse_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

n=120
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
# A large screen, so the window centred on it leaves a wide band of the picture to sample.
Xvfb ":$n" -screen 0 2560x1440x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"
xdotool mousemove 0 0 # the pointer starts in the middle, where it would light up a button

# The desktop picture: smooth colours that differ along every edge of the screen.
convert \( xc:'#ff2a6d' xc:'#ffb000' xc:'#3cff6a' +append \) \
  \( xc:'#7a2cff' xc:'#00c8ff' xc:'#ff5a1e' +append \) -append +repage \
  -filter Triangle -resize '2560x1440!' -depth 8 "$work/desktop.png"
display -window root "$work/desktop.png" || true # sets the root background and ends
corner=$(import -window root -crop 1x1+8+8 -depth 8 txt:- | tail -1)
case "$corner" in *'#000000'*) echo "screenshots: the desktop picture is not shown" >&2; exit 1 ;; esac

# A private sound server (this script's own runtime folder, also the program's, so its
# single-instance socket stays in $work) playing a loop of chords over a beat.
private_pulse_start "$work" shots_sink ||
  { echo "screenshots: the private sound server did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
(
  cd "$work"
  sox -n -r 44100 -c 1 kick.wav synth 0.18 sine 150/45 fade 0 0.18 0.15 pad 0 0.32
  sox -n -r 44100 -c 1 hat.wav synth 0.05 whitenoise highpass 7000 fade 0 0.05 0.045 vol 0.3 \
    pad 0.25 0.2
  bars=()
  for chord in "C3 E3 G3 C4" "A2 C3 E3 A3" "F2 A2 C3 F3" "G2 B2 D3 G3"; do
    read -r a b c d <<<"$chord"
    sox -n -r 44100 -c 1 chord.wav synth 0.5 pl "$a" pl "$b" pl "$c" pl "$d" \
      delay 0 .01 .02 .03 remix - fade 0 0.5 0.05 norm -6
    sox -m chord.wav kick.wav hat.wav "beat-$a.wav"
    sox "beat-$a.wav" "bar-$a.wav" repeat 3
    bars+=("bar-$a.wav")
  done
  sox "${bars[@]}" -b 16 -c 2 music.wav norm -1
) 2>"$work/sox.log" || { echo "screenshots: sox could not make the music" >&2; cat "$work/sox.log" >&2; exit 1; }
[ -n "$still" ] || private_pulse_loop "$work/music.wav"

mkdir -p "$out" "$work/Prismatek"
margin=24
names=(screen music effects schemes colors)
# code:Language ordinal
for lang in zh:0 en:1 de:6 ru:2; do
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
    APPDATA="$work" XDG_RUNTIME_DIR="$work" "$app" >"$work/app.log" 2>&1 &  # its own single-instance socket
    app_pid=$!
    id=""
    for _ in $(seq 100); do
      id=$(xdotool search --name 'Halovane.+' 2>/dev/null | head -1 || true)
      [ -n "$id" ] && break
      sleep 0.1
    done
    [ -n "$id" ] || { echo "screenshots: the window did not appear" >&2; cat "$work/app.log" >&2; exit 1; }
    sleep 2.5 # the slide, and the spectrum filling with the music
    # A start-up notice would cover the window.
    for box in $(xdotool search --name '^Halovane$' 2>/dev/null || true); do
      xdotool windowunmap "$box" 2>/dev/null || true
    done
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$id")"
    file="$out/${code}-${section}-${names[section - 1]}.png"
    import -window root -crop "$((WIDTH + 2 * margin))x$((HEIGHT + 2 * margin))+$((X - margin))+$((Y - margin))" \
      +repage -strip -define png:compression-level=9 "$file"
    echo "screenshots: $file"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  done
done
