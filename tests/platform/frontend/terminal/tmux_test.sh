#!/usr/bin/env bash
# Drives the terminal front end in a real terminal: tmux runs the probe program at 80 x 25, types
# keys as a person would and reads the screen back.
set -u
probe=$1
# The terminal's 16 colours unless a check asks for more.
export PC_COLORS=16
unset COLORTERM
# Each run gets a tmux server of its own: a server being killed must not take the next one along.
run=0
sock="pc-term-test-$$-0"
t() { tmux -L "$sock" "$@"; }
cleanup() { t kill-server 2>/dev/null; }
trap cleanup EXIT
failures=0

# wait_for TEXT: polls the pane until TEXT shows (10 s at most).
wait_for() {
    local i
    for i in $(seq 1 100); do
        if t capture-pane -t s -p | grep -qF -- "$1"; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: '$1' never appeared; the pane showed:"
    t capture-pane -t s -p
    failures=$((failures + 1))
    return 1
}

start() { # start COLS ROWS ARGS...
    local cols=$1 rows=$2
    shift 2
    cleanup
    run=$((run + 1))
    sock="pc-term-test-$$-$run"
    t new-session -d -s s -x "$cols" -y "$rows" "sh -c '\"$probe\" $*; echo status \$?; sleep 60'"
}

# Keys become PC scan codes, modifiers made and broken around each key.
start 80 25
wait_for "Terminal probe: keys below, q ends"
wait_for "☺♥♫↑←⌂░╔═█ß"
t send-keys -t s h A F1 C-Left M-x KPEnter
wait_for "23 A3 2A 1E 9E AA 3B BB 1D E0 4B E0 CB 9D 38 2D AD B8 E0 1C E0 9C"
t send-keys -t s Escape
wait_for "E0 9C 01 81"
if ! t capture-pane -t s -p -e | grep -qF $'\e[5m\e[91mblink'; then
    echo "FAIL: blinking light red text not drawn with SGR 5 and 91"
    failures=$((failures + 1))
fi
t send-keys -t s q
wait_for "status 0"
# The last screen stays on the normal screen, down to the cursor row.
wait_for "probe done"

# Light red (VGA FF5555) as the terminal can show it: 24-bit when COLORTERM says so or
# PC_COLORS asks, else the nearest of the 256-colour cube.
for colours in "PC_COLORS=truecolor;38;2;255;85;85" "COLORTERM=truecolor PC_COLORS=;38;2;255;85;85" \
    "PC_COLORS=256;38;5;203"; do
    setting=${colours%%;*}
    sgr=${colours#*;}
    cleanup
    run=$((run + 1))
    sock="pc-term-test-$$-$run"
    t new-session -d -s s -x 80 -y 25 "env $setting \"$probe\"; sleep 60"
    wait_for "Terminal probe"
    if ! t capture-pane -t s -p -e | grep -qF $'\e['"${sgr}mblink"; then
        echo "FAIL: with $setting light red is not drawn as SGR $sgr"
        failures=$((failures + 1))
    fi
done

# Ctrl+\ ends the run at once with status 130, the terminal given back.
start 80 25
wait_for "Terminal probe"
t send-keys -t s 'C-\'
wait_for "status 130"

# A signal or a crash gives the terminal back too, with the last screen on the normal screen.
for sig in TERM USR1 PIPE SEGV; do
    start 80 25
    wait_for "Terminal probe"
    t send-keys -t s h
    wait_for "23 A3"
    # The probe is the only child of the pane's shell.
    kill -"$sig" "$(pgrep -P "$(t display -p -t s '#{pane_pid}')")"
    wait_for "status 1"
    if [ "$(t display -p -t s '#{alternate_on}')" != 0 ]; then
        echo "FAIL: SIG$sig left the alternate screen on"
        failures=$((failures + 1))
    fi
    wait_for "Terminal probe: keys below, q ends"
    wait_for "23 A3"
done

# A stop gives the terminal back; continued, the probe takes it again and draws every cell.
# Under a shell with job control, as a stopped job has one (a process group without one is
# not stopped by SIGTSTP).
cleanup
run=$((run + 1))
sock="pc-term-test-$$-$run"
t new-session -d -s s -x 80 -y 25 "bash --norc --noprofile -i"
t send-keys -t s "PS1='$ '; \"$probe\"; echo status \$?" Enter
wait_for "Terminal probe"
t send-keys -t s h
wait_for "23 A3"
kill -TSTP "$(pgrep -P "$(t display -p -t s '#{pane_pid}')")"
wait_for "Stopped"
if [ "$(t display -p -t s '#{alternate_on}')" != 0 ]; then
    echo "FAIL: SIGTSTP left the alternate screen on"
    failures=$((failures + 1))
fi
t send-keys -t s fg Enter
wait_for "Terminal probe: keys below, q ends"
wait_for "23 A3"
if [ "$(t display -p -t s '#{alternate_on}')" != 1 ]; then
    echo "FAIL: after fg the probe is not on the alternate screen"
    failures=$((failures + 1))
fi
t send-keys -t s q
wait_for "probe done"

# A program that never waits nor asks for a key is shown while it runs, and takes keys.
start 80 25 busy
wait_for "busy 2"
t send-keys -t s h
wait_for "23 A3"
t send-keys -t s 'C-\'
wait_for "status 130"

# A graphics mode is refused with a message naming the front ends that show it.
start 80 25 graphics
wait_for "PC_DISPLAY=window or PC_DISPLAY=headless"
wait_for "status 125"

# Both go through the machine's end handler when there is one (a session's, which finishes its
# logs and WAV header): the terminal is given back, then the refusal's message shows.
start 80 25 ended
wait_for "Terminal probe"
t send-keys -t s 'C-\'
wait_for "end handler 130"
wait_for "status 130"
start 80 25 graphics ended
wait_for "end handler 125"
wait_for "PC_DISPLAY=window or PC_DISPLAY=headless"
wait_for "status 125"
if [ "$(t display -p -t s '#{alternate_on}')" != 0 ]; then
    echo "FAIL: the end handler's run left the alternate screen on"
    failures=$((failures + 1))
fi

# A terminal of 80 x 24 is asked for 80 x 25 and given its size back at the end (tmux keeps
# its size, so the message shows meanwhile).
cleanup
run=$((run + 1))
sock="pc-term-test-$$-$run"
out="/tmp/pc-term-test-$$-resize.out"
rm -f "$out"
t new-session -d -s s -x 80 -y 24 "sh -c 'sleep 0.5; \"$probe\"; echo status \$?; sleep 60'"
t pipe-pane -o -t s "cat > $out"
wait_for "the PC screen needs 80 x 25"
t send-keys -t s q
wait_for "status 0"
if ! grep -qF $'\e[8;25;80t' "$out" || ! grep -qF $'\e[8;24;80t' "$out"; then
    echo "FAIL: 80 x 24: no CSI 8;25;80 t at start and CSI 8;24;80 t at the end"
    failures=$((failures + 1))
fi
rm -f "$out"

# A terminal too small gets a message; the screen comes back when it grows.
start 60 20
wait_for "the PC screen needs 80 x 25"
t resize-window -t s -x 100 -y 30
wait_for "Terminal probe: keys below, q ends"
t send-keys -t s q
wait_for "status 0"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "tmux: all checks passed"
