#!/usr/bin/env bash
# Builds the release preset, generates C-like sources of 5 MB and 25 MB with structograms 1 to 3
# pages wide, and reports for each kvad's time divided by the time to copy its own output file,
# and kvad's peak memory. Targets: a ratio under 2, peak memory under 16 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
# BENCH_BUILD_DIR builds the same configuration in another directory instead of the preset's.
if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    bin=$BENCH_BUILD_DIR
    cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOSPC_WERROR=ON -DDOSPC_BENCH=ON -DDOSPC_TESTS=OFF >/dev/null
    cmake --build "$bin" --target kvad kvad_bench_gen kvad_bench_measure kvad_bench_render >/dev/null
else
    bin=build/release
    cmake --preset release >/dev/null
    cmake --build --preset release --target kvad kvad_bench_gen kvad_bench_measure kvad_bench_render >/dev/null
fi
out=bench/out
mkdir -p "$out"

# Best of three runs: "seconds peak_kib".
best_of_3() {
    local best="" t m
    for _ in 1 2 3; do
        read -r t m < <("$bin/bench/kvad_bench_measure" "$@")
        if [ -z "$best" ] || awk -v a="$t" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$t $m"; fi
    done
    echo "$best"
}

printf '%-8s %5s %8s %8s %8s %7s %9s %9s %7s\n' source pages "out MB" "kvad s" "copy s" ratio "peak MiB" "render s" ratio
echo "  (render: the rendering pass and page rearrangement alone, on the work file kept by -w)"
fail=0
for size in 5 25; do
    for pages in 1 2 3; do
        src="$out/gen_${size}mb_${pages}p.c"
        [ -f "$src" ] || "$bin/bench/kvad_bench_gen" "$src" $((size * 1024 * 1024)) "$pages"
        kvd="${src%.c}.kvd"
        read -r kt km < <(best_of_3 "$bin/structogram/kvad" "$src" -v)
        "$bin/structogram/kvad" "$src" -v -w >/dev/null
        wrk="${src%.c}.wrk"
        read -r rt _ < <(best_of_3 "$bin/bench/kvad_bench_render" "$wrk" "$out/render.kvd")
        rm -f "$wrk" "$out/render.kvd"
        read -r ct _ < <(best_of_3 cp "$kvd" "$out/copy.kvd")
        rm -f "$out/copy.kvd"
        mb=$(awk -v b="$(stat -c %s "$kvd")" 'BEGIN { printf "%.1f", b / 1048576 }')
        ratio=$(awk -v k="$kt" -v c="$ct" 'BEGIN { printf "%.2f", k / c }')
        peak=$(awk -v m="$km" 'BEGIN { printf "%.1f", m / 1024 }')
        rratio=$(awk -v k="$rt" -v c="$ct" 'BEGIN { printf "%.2f", k / c }')
        printf '%-8s %5s %8s %8s %8s %7s %9s %9s %7s\n' "${size} MB" "$pages" "$mb" "$kt" "$ct" "$ratio" "$peak" "$rt" "$rratio"
        awk -v r="$ratio" -v p="$peak" 'BEGIN { exit !(r >= 2 || p >= 16) }' && fail=1
    done
done
[ "$fail" -eq 0 ] && echo "targets met" || echo "targets missed"
