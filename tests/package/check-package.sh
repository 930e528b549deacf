#!/usr/bin/env bash
# Builds the Debian package from a configured build tree with cpack, unpacks it and checks it as
# a desktop program: the files in their places, the menu entry and metainfo valid, the icons in
# every size, the program answering --version and --help from the package, Qt 6 among Depends.
# Usage: check-package.sh <build tree> <version> <desktop id>
set -u
bin=$1
version=$2
id=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --build "$bin" --target halovane halovane-sim UpgradeStarter halovane_desktop_files \
  >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; echo "FAIL: build" >&2; exit 1; }
cpack --config "$bin/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
debs=("$tmp"/out/halovane_"$version"_*.deb)
[ -f "${debs[0]}" ] || { ls -l "$tmp/out" >&2; echo "FAIL: no halovane_${version}_*.deb" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = halovane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# libqt6svg6 is loaded as a plugin (every icon is an SVG): no linked library names it.
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib"
done

# Everything goes under /usr, and nothing of the build (static libraries, headers, tests).
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
stray=$(grep -Ev '^\./(usr/((bin|libexec|share)/.*)?)?$' <<<"$listing"
  grep -E '\.(a|h)$|/include/|/test' <<<"$listing")
[ -z "$stray" ] || fail "unexpected files: $stray"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
for exe in bin/halovane bin/halovane-sim libexec/halovane/UpgradeStarter; do
  [ -x "$usr/$exe" ] || fail "missing program /usr/$exe"
done
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
for f in "$desktop" "$metainfo" "$usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "$usr/share/man/man1/halovane.1.gz"; do
  [ -s "$f" ] || fail "missing ${f#"$root"}"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  file -b "$png" 2>/dev/null | grep -q "PNG image data, $size x $size," ||
    fail "icon ${png#"$root"} is not a $size x $size PNG: $(file -b "$png" 2>&1)"
done
zcat "$usr/share/man/man1/halovane.1.gz" | grep -q "^\.TH HALOVANE 1 .*halovane $version" ||
  fail "the manual page does not name version $version"

# The menu entry and the metainfo as the desktop's tools read them.
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then :; else
  fail "desktop-file-validate: $out"
fi
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
for line in "Icon=$id" "Exec=halovane" "StartupWMClass=halovane" "Name[zh_CN]=" "Comment[pt]="; do
  found=
  while IFS= read -r have; do [[ $have == "$line"* ]] && found=1; done <"$desktop"
  [ -n "$found" ] || fail "the menu entry lacks $line"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo lacks release $version"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"

# The packaged program answers without a display, settings or anything else of a session.
run() {
  env -i PATH="$usr/bin:/usr/bin:/bin" HOME="$tmp/home" APPDATA="$tmp/appdata" \
    timeout 20 "$usr/bin/halovane" "$@" 2>&1
}
out=$(run --version) || fail "halovane --version ended with $?"
[ "$out" = "halovane $version" ] || fail "halovane --version printed '$out'"
out=$(run --help) || fail "halovane --help ended with $?"
grep -q "^Usage: halovane" <<<"$out" || fail "halovane --help printed '$out'"

[ "$failures" -eq 0 ] && echo "package: all checks pass"
exit $((failures > 0))
