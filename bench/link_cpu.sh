#!/bin/bash
# The CPU time of the running program with one watched link, against a trivial
# Qt program with the same timer: at 1 s ticks and with quick polling (250 ms).
#
#   sudo bench/link_cpu.sh [BUILD_DIR]     (DURATION=60 seconds by default)
#
# It makes a veth link of its own (the peer in a network namespace, so its
# carrier is up), starts the built orvane on the offscreen platform with
# folders of its own and WatchInterfaces set to that link, waits until the link
# is tracked, and then reads /proc/PID/task/*/schedstat of every program at the
# start and at the end of the same DURATION seconds. Target: the program takes
# at most 6 times the CPU time of the trivial one.
#
# The trivial program is the start-up benchmark's: an empty main window on the
# offscreen platform, here with a timer that wakes it to do nothing. Copies of
# the same program, run side by side, differ by up to a third (where each one
# wakes, and what ran there before, counts for much in a wake this short), so
# three copies of each program run, and the medians are compared. A bare timer
# in a program without windows (QCoreApplication) is measured too and printed
# for reference: it costs a tenth to a third less than the trivial program.
#
# The poll looks at every process that starts, so the figure grows with what
# else runs on the machine: the script prints how many processes started per
# second meanwhile, and measures a second pair of programs in a private pid
# namespace with a /proc of its own (a machine where nothing else starts).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../build}
DURATION=${DURATION:-60}
TARGET_RATIO=6

if [ "$(id -u)" -ne 0 ]; then
    echo "link_cpu: needs root to make a veth link and a network namespace" >&2
    exit 2
fi
cmake --build "$BUILD" --target orvane orvane_idle_timer orvane_trivial_probe >/dev/null
ORVANE=$BUILD/orvane
IDLE=$BUILD/bench/orvane_idle_timer
TRIVIAL=$BUILD/bench/orvane_trivial_probe

TAG=$(( $$ % 100000 ))
NS=orvane-cpu-$TAG
DEV=orvc$TAG
PEER=orvd$TAG
WORK=$(mktemp -d /tmp/orvane-cpu.XXXXXX)
PIDS=()
INNER=()  # orvane inside a pid namespace, as seen here

cleanup() {
    for pid in "${INNER[@]}" "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    ip link del "$DEV" 2>/dev/null || true
    ip netns del "$NS" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

ip netns add "$NS"
ip link add "$DEV" type veth peer name "$PEER" netns "$NS"
# No IPv6: the kernel then sends nothing of its own over the link.
echo 1 >"/proc/sys/net/ipv6/conf/$DEV/disable_ipv6"
ip netns exec "$NS" sysctl -qw "net.ipv6.conf.$PEER.disable_ipv6=1"
ip link set "$DEV" up
ip -n "$NS" link set "$PEER" up

# Starts orvane in folders of its own: QUICK (0: 1 s ticks, 1: quick polling),
# NAME, and "private" to run it in a pid namespace of its own. Sets STARTED to
# its pid as seen here.
start_orvane() {
    local quick=$1 name=$2 private=${3:-} root=$WORK/$2
    mkdir -p "$root"/{home,config/ZuSoft,data,orvane,tmp}
    printf '[Options]\nQuickPolling=%s\nShowSplash=0\nWatchInterfaces=%s\n' "$quick" "$DEV" \
        >"$root/config/ZuSoft/Orvane.conf"
    local run=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" XDG_CONFIG_HOME="$root/config"
        XDG_DATA_HOME="$root/data" ORVANE_HOME="$root/orvane" TMPDIR="$root/tmp"
        QT_QPA_PLATFORM=offscreen "$ORVANE")
    if [ -n "$private" ]; then
        unshare --pid --fork --kill-child --mount-proc "${run[@]}" >"$root/out.txt" 2>&1 &
        PIDS+=($!)
        local outer=$! child=""
        for _ in $(seq 1 50); do
            child=$(cat "/proc/$outer/task/$outer/children" 2>/dev/null | awk '{print $1}')
            [ -n "$child" ] && break
            sleep 0.1
        done
        STARTED=$child
        INNER+=("$child")
    else
        "${run[@]}" >"$root/out.txt" 2>&1 &
        PIDS+=($!)
        STARTED=$!
    fi
}

# Nanoseconds on a CPU of every thread of a process.
cpu_ns() {
    local sum=0 run
    for f in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$f" 2>/dev/null || continue
        sum=$((sum + run))
    done
    echo "$sum"
}

COPIES=3
RUNS=()
declare -A COPY_PIDS  # "normal" and so on: the pids of its copies
for copy in $(seq 1 $COPIES); do
    for mode in normal quick normal-private quick-private; do
        quick=0
        [ "${mode%%-*}" = quick ] && quick=1
        private=""
        [ "${mode#*-}" = private ] && private=private
        start_orvane "$quick" "$mode-$copy" $private
        RUNS+=("$mode-$copy")
        COPY_PIDS[$mode]="${COPY_PIDS[$mode]:-} $STARTED"
    done
done
"$IDLE" 1000 &
PIDS+=($!)
IDLE_NORMAL=$!
"$IDLE" 250 &
PIDS+=($!)
IDLE_QUICK=$!
mkdir -p "$WORK/trivial"
for _ in $(seq 1 $COPIES); do
    for interval in 1000 250; do
        env -u DISPLAY -u WAYLAND_DISPLAY HOME="$WORK/trivial" XDG_RUNTIME_DIR="$WORK/trivial" \
            QT_QPA_PLATFORM=offscreen "$TRIVIAL" --tick "$interval" >/dev/null 2>&1 &
        PIDS+=($!)
        COPY_PIDS[trivial-$interval]="${COPY_PIDS[trivial-$interval]:-} $!"
    done
done
ALL=("$IDLE_NORMAL" "$IDLE_QUICK")
for pids in "${COPY_PIDS[@]}"; do
    for pid in $pids; do ALL+=("$pid"); done
done

# The state file appears once a tracked connection has lived ten ticks.
for _ in $(seq 1 300); do
    tracked=0
    for run in "${RUNS[@]}"; do [ -e "$WORK/$run/orvane/orvane.sav" ] && tracked=$((tracked + 1)); done
    [ "$tracked" -eq ${#RUNS[@]} ] && break
    sleep 0.1
done
for run in "${RUNS[@]}"; do
    if [ ! -e "$WORK/$run/orvane/orvane.sav" ]; then
        echo "link_cpu: orvane ($run) did not track $DEV" >&2
        cat "$WORK/$run/out.txt" >&2
        exit 1
    fi
done
sleep 2

last_pid() { awk '{print $5}' /proc/loadavg; }
declare -A START
for pid in "${ALL[@]}"; do START[$pid]=$(cpu_ns "$pid"); done
FIRST_PID=$(last_pid)
sleep "$DURATION"
LAST_PID=$(last_pid)
declare -A USED
for pid in "${ALL[@]}"; do
    kill -0 "$pid" 2>/dev/null || { echo "link_cpu: process $pid ended early" >&2; exit 1; }
    USED[$pid]=$(( $(cpu_ns "$pid") - START[$pid] ))
done

# The CPU times of the copies of one program, lowest first.
copies_used() {
    local pid
    for pid in ${COPY_PIDS[$1]}; do echo "${USED[$pid]}"; done | sort -n | tr '\n' ' '
}

# WHAT MODE TRIVIAL BARE_TIMER_PID: each program's median of its copies.
report() {
    local what=$1 program trivial bare=${USED[$4]}
    program=$(copies_used "$2")
    trivial=$(copies_used "$3")
    awk -v what="$what" -v ps="$program" -v is="$trivial" -v b="$bare" -v s="$DURATION" -v t="$TARGET_RATIO" '
    function median(list, all, n) { n = split(list, all, " "); return all[int((n + 1) / 2)] }
    function each(list, all, n, i, out) {
        n = split(list, all, " ")
        for (i = 1; i <= n; ++i) out = out (i > 1 ? " " : "") sprintf("%.2f", all[i] / 1e6)
        return out
    }
    BEGIN {
        p = median(ps); i = median(is)
        ratio = i > 0 ? p / i : 0
        bare = b > 0 ? p / b : 0
        printf "link cpu, %s: orvane %.4f%% of a core (%.2f ms in %d s; copies %s), trivial Qt program %.4f%% (%.2f ms; copies %s), ratio %.1f (target at most %d): %s; bare Qt timer %.2f ms, ratio %.1f\n",
            what, p / (s * 1e7), p / 1e6, s, each(ps), i / (s * 1e7), i / 1e6, each(is), ratio, t, (i > 0 && ratio <= t) ? "met" : "missed",
            b / 1e6, bare
    }'
}
STARTS=$(( LAST_PID >= FIRST_PID ? LAST_PID - FIRST_PID : 0 ))
echo "link cpu: $(ls /proc | grep -c '^[0-9]') processes, $(awk -v n="$STARTS" -v s="$DURATION" 'BEGIN { printf "%.1f", n / s }') processes and threads started a second meanwhile; medians of $COPIES copies of each program"
report "1 s ticks" normal trivial-1000 "$IDLE_NORMAL"
report "quick polling" quick trivial-250 "$IDLE_QUICK"
report "1 s ticks, private pid namespace" normal-private trivial-1000 "$IDLE_NORMAL"
report "quick polling, private pid namespace" quick-private trivial-250 "$IDLE_QUICK"
