#!/usr/bin/env bash
# scripts/pictures.sh [--update]: makes the README's pictures of the programs, headless on the
# virtual clock from key scripts, and compares them with docs/pictures/ (a picture that differs
# fails the script); --update writes them there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
update=0
[ "${1:-}" = --update ] && update=1

bash scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
build=$PWD/build/debug
pictures=$PWD/docs/pictures
work=$(mktemp -d "${TMPDIR:-/tmp}/dospc_pictures_$$_XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

export PC_DISPLAY=headless PC_CLOCK=virtual PC_AUDIO=none PC_START=1990-01-01T12:00:00
unset PC_KEYS_FILE PC_SNAP_AT_EXIT PC_VIDEO_MODE PC_DISK_FAULT
# run KEYS PROGRAM ARGS...: the programs end with their own statuses (tv_demo always 1).
run() {
  local keys=$1
  shift
  PC_KEYS=$keys "$@" >/dev/null 2>&1 || true
}

cp "$build/tavo/demo/tv_demo.hlp" .
run 'snap:tv_demo_menu.png f snap:tv_demo_calculator.png Esc Esc Esc y' "$build/tavo/demo/tv_demo"
run 'snap:tunlab_panel.png Esc' "$build/sound/demo/tunlab"
run 'snap:pcshell_pattern.png C-A-. wait:1000 Enter' "$build/platform/shell/pcshell" "picsnap 480" \
  "mode 18" pattern
"$build/tools/imgconv/imgconv" picdump.0 picsnap_dump.png
run 'Space x b PgUp PgUp r C-Left snap:pictrim_frame.png Enter' "$build/crop/pictrim" picdump.0 crop.img
cp "$OLDPWD/examples/sample.c" .
"$build/structogram/kvad" sample.c -v >/dev/null
mv sample.kvd kvad_sample.kvd

made=(tv_demo_menu.png tv_demo_calculator.png tunlab_panel.png pcshell_pattern.png
  picsnap_dump.png pictrim_frame.png kvad_sample.kvd)
for f in "${made[@]}"; do
  [ -f "$f" ] || { echo "pictures: $f was not made" >&2; exit 1; }
done
if [ $update -eq 1 ]; then
  mkdir -p "$pictures"
  cp "${made[@]}" "$pictures"/
  echo "pictures: ${#made[@]} written to docs/pictures/"
  exit 0
fi
status=0
for f in "${made[@]}"; do
  if ! cmp -s "$f" "$pictures/$f"; then
    echo "pictures: $f no longer matches docs/pictures/$f (bash scripts/pictures.sh --update)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "pictures: all ${#made[@]} match"
exit $status
