#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS [TARGET...]]: builds the libFuzzer targets (the fuzz preset: clang,
# AddressSanitizer and UBSan) and runs each for SECONDS (default 30) on a corpus seeded from
# tests/fuzz/corpus/ and the repository's own sample files. A crash fails the script; its input
# is kept in build/fuzz/crashes/, each target's log in build/fuzz/logs/. FUZZ_JOBS (default 1)
# runs that many targets at once.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
all=(keyscript terminal_keys imgconv kvad help tunlab_ini image)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/dospc_fuzz_$$_XXXXXX")
trap 'rm -rf "$work"' EXIT
crashes=$PWD/build/fuzz/crashes
logs=$PWD/build/fuzz/logs
mkdir -p "$crashes" "$logs"

seed() {
  local t=$1 corpus=$work/$1
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$t"/* "$corpus"/
  case $t in
    kvad) # the first byte picks kvad's options
      for f in examples/*.c tests/files/kvad/*.c; do
        { printf '\000'; cat "$f"; } >"$corpus/$(basename "$f")"
      done ;;
    help) cp tavo/demo/tv_demo.hlp "$corpus"/ ;;
  esac
}

run() {
  local t=$1
  seed "$t"
  # libFuzzer's own timeout cannot reach inside a machine session (fuzz_support.cpp), so the
  # whole run is bounded too.
  if timeout $((seconds + 120)) ./build/fuzz/tests/fuzz/"${t}"_fuzz -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/$t-" \
      "$work/$t" >"$logs/$t.log" 2>&1; then
    local runs rate cov
    runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$logs/$t.log")
    rate=$(awk '/^stat::average_exec_per_sec/ {print $2}' "$logs/$t.log")
    cov=$(grep -oE 'cov: [0-9]+' "$logs/$t.log" | tail -n 1)
    echo "fuzz $t: $runs runs, $rate/s, $cov, no crash"
  else
    echo "fuzz $t: FAILED" >&2
    tail -n 40 "$logs/$t.log" >&2
    return 1
  fi
}

jobs=${FUZZ_JOBS:-1}
status=0
pids=()
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
