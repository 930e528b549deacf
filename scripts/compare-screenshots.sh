#!/usr/bin/env bash
# Compares two sets of still screenshots pixel for pixel:
#   bash scripts/compare-screenshots.sh <before folder> <after folder>
# Both folders come from still mode (see scripts/screenshots.sh). Two regions move on their
# own and are left out of the comparison: the colour bar along the window's top edge and the
# spectrum of the music section. Prints the differing pixels per shot; fails on any.
set -euo pipefail
before=${1:?before folder}
after=${2:?after folder}
# In shot coordinates (the window starts 24 px in): the colour bar and the spectrum area.
mask=(-fill black -draw "rectangle 0,20 952,27" -draw "rectangle 290,75 870,365")
work=$(mktemp -d /tmp/halovane-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
count=0
for shot in "$before"/*.png; do
  name=$(basename "$shot")
  other="$after/$name"
  if [ ! -f "$other" ]; then
    echo "compare-screenshots: $name is missing in $after" >&2
    status=1
    continue
  fi
  convert "$shot" "${mask[@]}" "$work/a.png"
  convert "$other" "${mask[@]}" "$work/b.png"
  diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
  echo "$name: $diff differing pixels"
  [ "$diff" = "0" ] || status=1
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "compare-screenshots: no shots in $before" >&2; exit 1; }
exit "$status"
