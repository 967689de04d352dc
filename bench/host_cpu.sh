#!/usr/bin/env bash
# Host CPU of the DOS programs while they wait, in % of one core (user + system time of the
# whole process, all its threads, over the sampling time):
#   idle   tv_demo at its main menu and tunlab at its panel (time base 3), nothing typed;
#   quick  tv_demo's quick demo from the menu to its fourth screen (calibration, pauses and
#          exploding boxes), with its wall time.
# Each in the terminal (tmux at 80 x 25), headless on the real clock and in the window (under
# Xvfb, skipped when Xvfb is not installed). Goal: idle under 1 % everywhere.
#
# Usage: bench/host_cpu.sh [SECONDS]   (sampling time of the idle runs, default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
bin=${BENCH_BUILD_DIR:-build/release}
if [ -z "${BENCH_BUILD_DIR:-}" ]; then
    cmake --preset release >/dev/null
fi
cmake --build "$bin" --target tv_demo tunlab >/dev/null
root=$(pwd)
work=$(mktemp -d)
tmux_socket="dospc-bench-$$"
xvfb_pid=""
cleanup() {
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp "$bin/tavo/demo/tv_demo.hlp" "$work/"
clk_tck=$(getconf CLK_TCK)

# The process's CPU time in clock ticks (utime + stime, fields 14 and 15 of /proc/PID/stat).
cpu_ticks() {
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# Samples process $1 for $2 seconds after a settling second: "% of a core".
sample() {
    local pid=$1 span=$2 a b
    sleep 1
    a=$(cpu_ticks "$pid")
    sleep "$span"
    b=$(cpu_ticks "$pid")
    awk -v a="$a" -v b="$b" -v s="$span" -v t="$clk_tck" 'BEGIN { printf "%.2f", (b - a) * 100 / t / s }'
}

# Starts PROGRAM under front end FRONT with the key script KEYS; prints its pid.
start() {
    local front=$1 program=$2 keys=$3
    local env=(PC_AUDIO=none "PC_KEYS=$keys")
    case $front in
    terminal)
        tmux -L "$tmux_socket" new-session -d -x 80 -y 25 -s "b$$" -c "$work" \
            "exec env TERM=xterm-256color ${env[*]@Q} $root/$program"
        sleep 0.2
        tmux -L "$tmux_socket" list-panes -t "b$$" -F '#{pane_pid}'
        ;;
    headless)
        (cd "$work" && exec env "${env[@]}" PC_DISPLAY=headless PC_CLOCK=real "$root/$program" \
            >/dev/null 2>&1) &
        echo $!
        ;;
    window)
        (cd "$work" && exec env "${env[@]}" PC_DISPLAY=window DISPLAY=:$display "$root/$program" \
            >/dev/null 2>&1) &
        echo $!
        ;;
    esac
}

stop() {
    local front=$1 pid=$2
    if [ "$front" = terminal ]; then
        tmux -L "$tmux_socket" kill-session -t "b$$" 2>/dev/null || true
    else
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}

# Waits for process $1 to end; its CPU time in seconds is printed from its last stat.
wait_cpu() {
    local pid=$1 last=0
    while [ -e "/proc/$pid/stat" ]; do
        last=$(cpu_ticks "$pid" 2>/dev/null || echo "$last")
        sleep 0.05
    done
    awk -v c="$last" -v t="$clk_tck" 'BEGIN { printf "%.2f", c / t }'
}

fronts=(terminal headless)
if command -v Xvfb >/dev/null; then
    display=$((90 + $$ % 100))
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    fronts+=(window)
fi

tv_demo=$bin/tavo/demo/tv_demo
tunlab=$bin/sound/demo/tunlab
# Key scripts that hold the program where it is measured: a long wait, then a way out.
hold="wait:3600000 Esc"
quick="Down Enter wait:2500 Space wait:2500 Space wait:2500 Space wait:2500 Space wait:1 Esc Esc y"

printf '%-9s %14s %14s %20s\n' "front end" "tv_demo menu %" "tunlab panel %" "quick demo CPU/wall"
for front in "${fronts[@]}"; do
    pid=$(start "$front" "$tv_demo" "$hold y")
    menu=$(sample "$pid" "$seconds")
    stop "$front" "$pid"
    pid=$(start "$front" "$tunlab" "$hold")
    panel=$(sample "$pid" "$seconds")
    stop "$front" "$pid"
    t0=$(date +%s.%N)
    pid=$(start "$front" "$tv_demo" "$quick")
    cpu=$(wait_cpu "$pid")
    wall=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    stop "$front" "$pid"
    printf '%-9s %14s %14s %20s\n' "$front" "$menu" "$panel" "${cpu} s / ${wall} s"
done
