#!/usr/bin/env bash
# Builds the release preset, generates C-like sources of 5 MB and 25 MB with structograms 1 to 3
# pages wide, and reports for each kvad's time divided by the time to copy its own output file,
# and kvad's peak memory. Targets: a ratio under 2, peak memory under 16 MiB.
#
# The copy is timed two ways: with cp, which on Linux copies in the kernel (copy_file_range) and
# so never touches the bytes, and with kvad_bench_copy, a plain user-space copy through a 64 KiB
# buffer (read and write), the fair baseline for a program that computes its output. Both
# ratios are reported; the targets are checked against each.
set -euo pipefail
cd "$(dirname "$0")/.."
# BENCH_BUILD_DIR builds the same configuration in another directory instead of the preset's.
if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    bin=$BENCH_BUILD_DIR
    # A directory configured already is only built.
    [ -f "$bin/CMakeCache.txt" ] ||
        cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOSPC_WERROR=ON -DDOSPC_BENCH=ON -DDOSPC_TESTS=OFF >/dev/null
    cmake --build "$bin" --target kvad kvad_bench_gen kvad_bench_measure kvad_bench_render kvad_bench_copy >/dev/null
else
    bin=build/release
    cmake --preset release >/dev/null
    cmake --build --preset release --target kvad kvad_bench_gen kvad_bench_measure kvad_bench_render kvad_bench_copy >/dev/null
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

printf '%-8s %5s %7s %7s %7s %7s %7s %7s %8s %8s\n' source pages "out MB" "kvad s" "cp s" "x cp" "copy s" "x copy" "peak MiB" "render s"
echo "  cp: in-kernel copy (copy_file_range); copy: user-space read/write through 64 KiB (kvad_bench_copy)"
echo "  render: the rendering pass and page rearrangement alone, on the work file kept by -w"
fail_cp=0
fail_copy=0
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
        read -r ut _ < <(best_of_3 "$bin/bench/kvad_bench_copy" "$kvd" "$out/copy.kvd")
        rm -f "$out/copy.kvd"
        mb=$(awk -v b="$(stat -c %s "$kvd")" 'BEGIN { printf "%.1f", b / 1048576 }')
        ratio=$(awk -v k="$kt" -v c="$ct" 'BEGIN { printf "%.2f", k / c }')
        uratio=$(awk -v k="$kt" -v c="$ut" 'BEGIN { printf "%.2f", k / c }')
        peak=$(awk -v m="$km" 'BEGIN { printf "%.1f", m / 1024 }')
        printf '%-8s %5s %7s %7s %7s %7s %7s %7s %8s %8s\n' "${size} MB" "$pages" "$mb" "$kt" "$ct" "$ratio" "$ut" "$uratio" "$peak" "$rt"
        awk -v r="$ratio" -v p="$peak" 'BEGIN { exit !(r >= 2 || p >= 16) }' && fail_cp=1
        awk -v r="$uratio" -v p="$peak" 'BEGIN { exit !(r >= 2 || p >= 16) }' && fail_copy=1
    done
done
[ "$fail_cp" -eq 0 ] && echo "targets met against cp (under 2x, under 16 MiB)" || echo "targets missed against cp (under 2x, under 16 MiB)"
[ "$fail_copy" -eq 0 ] && echo "targets met against the user-space copy (under 2x, under 16 MiB)" || echo "targets missed against the user-space copy (under 2x, under 16 MiB)"
