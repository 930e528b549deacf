#!/usr/bin/env bash
# The built program's command line. Runs it with no display of any kind and with private
# settings and runtime folders: --help and --version print and end with 0, a wrong argument
# ends with 2 and the usage on standard error, and none of them leaves anything behind (no
# settings file, no runtime files). A plain start in the same environment cannot come up,
# which shows that the window toolkit was never started by the others.
set -u
exe=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/{home,appdata,config,run,tmp}
ulimit -c 0
failures=0

# run <args...>: the program in a bare environment; sets code, out, err.
run() {
  env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$tmp/home" APPDATA="$tmp/appdata" \
    XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/tmp" \
    timeout 20 "$exe" "$@" >"$tmp/out" 2>"$tmp/err"
  code=$?
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
}

fail() {
  echo "FAIL: $*" >&2
  echo "  stdout: $out" >&2
  echo "  stderr: $err" >&2
  failures=$((failures + 1))
}

# expect <code> <stdout pattern> <stderr pattern> <args...> (patterns: grep -E; "" = empty)
expect() {
  local want=$1 out_re=$2 err_re=$3
  shift 3
  run "$@"
  [ "$code" -eq "$want" ] || fail "halovane $* ended with $code, expected $want"
  if [ -z "$out_re" ]; then [ -z "$out" ] || fail "halovane $*: unexpected output"
  else grep -Eq "$out_re" <<<"$out" || fail "halovane $*: output lacks /$out_re/"; fi
  if [ -z "$err_re" ]; then [ -z "$err" ] || fail "halovane $*: unexpected error output"
  else grep -Eq "$err_re" <<<"$err" || fail "halovane $*: error output lacks /$err_re/"; fi
}

version_re="^halovane ${version//./\\.}\$"
expect 0 "$version_re" "" --version
expect 0 "$version_re" "" /VERSION
expect 0 "$version_re" "" --silent --version
expect 0 "^Usage: halovane " "" --help
expect 0 "^Usage: halovane " "" -h
expect 0 "^Usage: halovane " "" /?
expect 2 "" "^halovane: unknown option '--bogus'" --bogus
expect 2 "" "^Usage: halovane " --help --bogus
expect 2 "" "unknown option 'file.txt'" file.txt

left=$(find "$tmp"/{home,appdata,config,run,tmp} -mindepth 1 | head)
[ -z "$left" ] || { out=; err=; fail "files left behind: $left"; }

# The control: without a display a real start does not come up. Its settings hold the
# loopback address, should it ever come up all the same.
mkdir -p "$tmp/appdata/Prismatek"
printf '[Network]\nIP=127.0.0.1\nPort=10080\n' >"$tmp/appdata/Prismatek/config.ini"
run --silent
[ "$code" -ne 0 ] || fail "a plain start came up without a display: the test shows nothing"

[ "$failures" -eq 0 ] && echo "program command line: all cases pass"
exit $((failures > 0))
