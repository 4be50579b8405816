#!/bin/sh
# How often an idle suite wakes up, and what it costs: context switches
# (voluntary and not, summed over every thread) and CPU time of
#   - the controller in its main menu in a terminal (tmux),
#   - the title screen waiting for its key (the title program and the
#     controller whose display shows it),
#   - the controller in its main menu in a window (under xvfb-run), while
#     the cursor blinks (ten seconds after the last key) and after,
#   - one automatic graphics run with its closing pause (headless).
# Usage: tools/idle/idle_wakeups.sh [BIN_DIR [SECONDS]]
# Figures are per second over SECONDS (default 20) of the idle state.
set -eu
bin=$(cd "${1:-build/bin}" && pwd)
secs=${2:-20}
work=$(mktemp -d)
sock=kvidle$$
trap 'tmux -L $sock kill-server 2>/dev/null || true; [ -n "${xpid:-}" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
hz=$(getconf CLK_TCK)

# switches PID...: voluntary + nonvoluntary context switches of all threads
switches() {
    total=0
    for pid in "$@"; do
        for f in /proc/$pid/task/*/status; do
            n=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$f" 2>/dev/null || echo 0)
            total=$((total + n))
        done
    done
    echo $total
}
# cputicks PID...: user + system clock ticks of all threads
cputicks() {
    total=0
    for pid in "$@"; do
        n=$(sed 's/^.*) //' /proc/$pid/stat | awk '{print $12 + $13}')
        total=$((total + n))
    done
    echo $total
}
# measure LABEL PID...: prints wake-ups per second and CPU share
measure() {
    label=$1
    shift
    s0=$(switches "$@"); c0=$(cputicks "$@")
    sleep "$secs"
    s1=$(switches "$@"); c1=$(cputicks "$@")
    awk -v l="$label" -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v t="$secs" -v hz="$hz" \
        'BEGIN {printf "%-38s %8.2f wake-ups/s %7.3f%% of a core\n", l, s / t, 100 * c / hz / t}'
}
child_of() { pgrep -P "$1" "$2" | head -n1; }

cd "$work"
env -u KVMACHINE -u KVSNAP -u KVCLOCK -u KVDISPLAY TERM=xterm-256color \
    tmux -L $sock -f /dev/null new-session -d -x 80 -y 25 "exec '$bin/kvbench'"
sleep 3
bench=$(tmux -L $sock list-panes -F '#{pane_pid}')
start=$(child_of "$bench" kvstart || true)
if [ -n "$start" ]; then
    measure "title, waiting for a key (both)" "$bench" "$start"
    measure "  the title program alone" "$start"
fi
tmux -L $sock send-keys ' '
sleep 3
measure "main menu in a terminal" "$bench"
tmux -L $sock kill-server

if command -v xvfb-run >/dev/null; then
    # A window takes piped keys too: a blank skips the title, then the pipe
    # stays open while the menu waits.
    (printf ' '; sleep $((2 * secs + 30))) | env -u KVMACHINE -u KVSNAP -u KVCLOCK KVDISPLAY=window \
        xvfb-run -a "$bin/kvbench" >/dev/null 2>&1 &
    xpid=$!
    sleep 6
    wbench=$(pgrep -P "$xpid" -x kvbench || true)
    if [ -n "$wbench" ]; then
        measure "window menu, first $secs s after the key" "$wbench"
        measure "window menu, the $secs s after that" "$wbench"
    fi
    kill "$wbench" 2>/dev/null || true
    wait $xpid 2>/dev/null || true
    xpid=
fi

/usr/bin/time -f "%w %c" -o "$work/time" env -u KVMACHINE KVDISPLAY=none "$bin/kvgraph" -a -b </dev/null >/dev/null 2>&1 || true
awk '{printf "%-38s %8d context switches (%d voluntary)\n", "one automatic graphics run", $1 + $2, $1}' "$work/time"
