#!/usr/bin/env bash
# install_test.sh BUILD_DIR "PROGRAM ...": installs the build into a scratch prefix, checks that
# every program and the help file are in place, and runs the installed tv_demo headless from an
# empty directory (help found in share/dospc/) and from one holding its own help file (that one
# wins, as on DOS).
set -euo pipefail
build=$1
programs=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dospc_install_$$_XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for p in $programs; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is missing"
done
cmp -s "$prefix/share/dospc/tv_demo.hlp" "$(dirname "$0")/../../tavo/demo/tv_demo.hlp" ||
  fail "share/dospc/tv_demo.hlp is missing or differs"

# F1 on the calculator's rate field opens help screen 4.
keys='f Enter Enter F1 snap:help.txt Esc Esc Esc y'
run_demo() {
  (cd "$1" && PC_DISPLAY=headless PC_CLOCK=virtual PC_AUDIO=none PC_KEYS="$keys" \
    "$prefix/bin/tv_demo" >/dev/null 2>&1) || true
  [ -f "$1/help.txt" ] || fail "tv_demo took no snapshot in $1"
}
mkdir "$scratch/empty"
run_demo "$scratch/empty"
grep -q 'The yearly interest rate in percent' "$scratch/empty/help.txt" ||
  fail "the installed tv_demo did not find its help file"
[ "$(ls "$scratch/empty")" = "help.txt" ] || fail "tv_demo left files in the current directory"

mkdir "$scratch/own"
printf '>4\nOur own rate help\n<\n' >"$scratch/own/tv_demo.hlp"
run_demo "$scratch/own"
grep -q 'Our own rate help' "$scratch/own/help.txt" ||
  fail "the current directory's help file did not come first"
echo "install test: ok"
