#!/usr/bin/env bash
# Runs two builds of kvad on the same generated sources with random options and compares all
# they leave: standard output, exit code and every file in the run's directory (the structogram,
# a kept work file, page files). For checking that a change keeps every output byte for byte.
#
#   bench/compare.sh OLD_KVAD NEW_KVAD GEN [runs] [first_seed]
#
# GEN is a built kvad_bench_gen. Prints one line per difference and a summary; exits 1 on any.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: bench/compare.sh OLD_KVAD NEW_KVAD GEN [runs] [first_seed]" >&2
    exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
gen=$(realpath "$3")
runs=${4:-200}
seed=${5:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sizes=(200 1500 6000 30000 120000 600000)
page_counts=(0 0 1 1 2 3 5 10)
options=(-c -k -kc -ks -e -er6 -ea3 -e9 -b6 -b13 -p10 -p40 -p80 -p300 -p999 -x -w -w -t)

differences=0
for ((i = 0; i < runs; i++, seed++)); do
    RANDOM=$seed
    size=${sizes[RANDOM % ${#sizes[@]}]}
    pages=${page_counts[RANDOM % ${#page_counts[@]}]}
    args=()
    for ((k = RANDOM % 4; k > 0; k--)); do args+=("${options[RANDOM % ${#options[@]}]}"); done
    # Trace lines of big sources are many; keep them to the small ones.
    if [ "$size" -gt 30000 ]; then
        filtered=()
        for a in "${args[@]}"; do [ "$a" = -t ] || filtered+=("$a"); done
        args=("${filtered[@]}")
    fi
    rm -rf "$work/old" "$work/new"
    mkdir -p "$work/old" "$work/new"
    "$gen" "$work/old/prog.c" "$size" "$pages" "$seed"
    cp "$work/old/prog.c" "$work/new/prog.c"
    for side in old new; do
        bin=$old
        [ "$side" = new ] && bin=$new
        set +e
        (cd "$work/$side" && "$bin" prog.c "${args[@]}" >stdout.txt 2>stderr.txt)
        echo $? >"$work/$side/exit.txt"
        set -e
    done
    if ! diff -r "$work/old" "$work/new" >/dev/null; then
        echo "seed $seed size $size pages $pages options ${args[*]}: outputs differ"
        diff -rq "$work/old" "$work/new" | head -5 || true
        differences=$((differences + 1))
    fi
done
echo "$runs runs, $differences with differences"
[ "$differences" -eq 0 ]
