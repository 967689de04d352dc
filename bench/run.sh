#!/usr/bin/env bash
# Builds the release preset, generates C-like sources of 5 MB and 50 MB whose structograms are
# 1, 2, 5 and 10 pages wide, and reports for each kvad's time against two baselines, and its
# peak memory:
#   copy:  a plain user-space copy of kvad's output file (kvad_bench_copy: read and write through
#          64 KiB), the baseline at one page, where kvad writes its output once;
#   floor: kvad's own traffic without the computing (kvad_bench_io: the source read, the work
#          file written and read back, the wide file written and, from 2 pages, read back, cut
#          into the page files and rewritten from them), the baseline from 2 pages.
# Targets: at one page under 2x the copy, at 2 to 10 pages at most 1.5x the floor, peak memory
# under 16 MiB. The last line times a source of 1,000,000 nested braces, whose rendering must be
# linear in the depth.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(kvad kvad_bench_gen kvad_bench_measure kvad_bench_render kvad_bench_copy kvad_bench_io)
# BENCH_BUILD_DIR builds the same configuration in another directory instead of the preset's.
if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    bin=$BENCH_BUILD_DIR
    # A directory configured already is only built.
    [ -f "$bin/CMakeCache.txt" ] ||
        cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOSPC_WERROR=ON -DDOSPC_BENCH=ON -DDOSPC_TESTS=OFF >/dev/null
    cmake --build "$bin" --target "${targets[@]}" >/dev/null
else
    bin=build/release
    cmake --preset release >/dev/null
    cmake --build --preset release --target "${targets[@]}" >/dev/null
fi
out=bench/out
mkdir -p "$out"

# The best of BENCH_RUNS runs (3 unless set): "seconds peak_kib".
runs=${BENCH_RUNS:-3}
best_of() {
    local best="" t m
    for _ in $(seq "$runs"); do
        read -r t m < <("$bin/bench/kvad_bench_measure" "$@")
        if [ -z "$best" ] || awk -v a="$t" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$t $m"; fi
    done
    echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-6s %5s %7s %7s %7s %6s %7s %7s %8s %8s\n' source pages "out MB" "kvad s" "copy s" "x copy" \
    "floor s" "x floor" "peak MiB" "render s"
echo "  render: the rendering pass and page rearrangement alone, on the work file kept by -w"
fail=0
for size in 5 50; do
    for pages in 1 2 5 10; do
        src="$out/gen_${size}mb_${pages}p.c"
        [ -f "$src" ] || "$bin/bench/kvad_bench_gen" "$src" $((size * 1024 * 1024)) "$pages"
        kvd="${src%.c}.kvd"
        wrk="${src%.c}.wrk"
        read -r kt km < <(best_of "$bin/structogram/kvad" "$src" -v)
        "$bin/structogram/kvad" "$src" -v -w >/dev/null
        # Rows of the structogram: the lines of its file, over the pages.
        rows=$(($(tr -cd '\n' <"$kvd" | wc -c) / pages))
        work_bytes=$(stat -c %s "$wrk")
        read -r rt _ < <(best_of "$bin/bench/kvad_bench_render" "$wrk" "$out/render.kvd")
        rm -f "$wrk" "$out/render.kvd"
        read -r ut _ < <(best_of "$bin/bench/kvad_bench_copy" "$kvd" "$out/copy.kvd")
        rm -f "$out/copy.kvd"
        read -r ft _ < <(best_of "$bin/bench/kvad_bench_io" "$src" "$work_bytes" "$rows" "$pages" 162 "$out/floor.kvd")
        rm -f "$out/floor.kvd"
        mb=$(awk -v b="$(stat -c %s "$kvd")" 'BEGIN { printf "%.1f", b / 1048576 }')
        xcopy=$(ratio "$kt" "$ut")
        xfloor=$(ratio "$kt" "$ft")
        peak=$(awk -v m="$km" 'BEGIN { printf "%.1f", m / 1024 }')
        printf '%-6s %5s %7s %7s %7s %6s %7s %7s %8s %8s\n' "${size} MB" "$pages" "$mb" "$kt" "$ut" "$xcopy" \
            "$ft" "$xfloor" "$peak" "$rt"
        if [ "$pages" -eq 1 ]; then
            awk -v r="$xcopy" 'BEGIN { exit !(r >= 2) }' && fail=1
        else
            awk -v r="$xfloor" 'BEGIN { exit !(r > 1.5) }' && fail=1
        fi
        awk -v p="$peak" 'BEGIN { exit !(p >= 16) }' && fail=1
    done
done
deep="$out/deep_1000000.c"
[ -f "$deep" ] || { head -c 1000000 /dev/zero | tr '\0' '{'; head -c 1000000 /dev/zero | tr '\0' '}'; } >"$deep"
read -r dt dm < <(best_of "$bin/structogram/kvad" "$deep" -v)
echo "1,000,000 nested braces: kvad ${dt} s, peak $(awk -v m="$dm" 'BEGIN { printf "%.1f", m / 1024 }') MiB"
if [ "$fail" -eq 0 ]; then
    echo "targets met (1 page under 2x the copy, 2 to 10 pages at most 1.5x the floor, under 16 MiB)"
else
    echo "targets missed (1 page under 2x the copy, 2 to 10 pages at most 1.5x the floor, under 16 MiB)"
fi
