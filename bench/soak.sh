#!/usr/bin/env bash
# bench/soak.sh [SECONDS]: the soak run. Loads every core of the host with a busy loop, then runs
# quib_soak (Quib at time base 0, an endless trill, real-time clock) for SECONDS (default 600)
# and prints its figures: ticks due against delivered and the lateness. Not a CI test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake --preset release >/dev/null
cmake --build --preset release --target quib_soak
loops=()
stop_loops() { for p in "${loops[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stop_loops EXIT
for _ in $(seq "$(nproc)"); do
  bash -c 'while :; do :; done' &
  loops+=($!)
done
echo "soak: ${#loops[@]} busy loops on $(nproc) cores"
./build/release/bench/sound/quib_soak "$seconds"
