#!/bin/bash
# The CPU time of the running program with one watched link, against an idle Qt
# program with the same timer: at 1 s ticks and with quick polling (250 ms).
#
#   sudo bench/link_cpu.sh [BUILD_DIR]     (DURATION=60 seconds by default)
#
# It makes a veth link of its own (the peer in a network namespace, so its
# carrier is up), starts the built orvane on the offscreen platform with
# folders of its own and WatchInterfaces set to that link, waits until the link
# is tracked, and then reads /proc/PID/task/*/schedstat of every program at the
# start and at the end of the same DURATION seconds. Target: the program takes
# at most 6 times the CPU time of the idle one.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-$HERE/../build}
DURATION=${DURATION:-60}
TARGET_RATIO=6

if [ "$(id -u)" -ne 0 ]; then
    echo "link_cpu: needs root to make a veth link and a network namespace" >&2
    exit 2
fi
cmake --build "$BUILD" --target orvane orvane_idle_timer >/dev/null
ORVANE=$BUILD/orvane
IDLE=$BUILD/bench/orvane_idle_timer

TAG=$(( $$ % 100000 ))
NS=orvane-cpu-$TAG
DEV=orvc$TAG
PEER=orvd$TAG
WORK=$(mktemp -d /tmp/orvane-cpu.XXXXXX)
PIDS=()

cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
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

# Starts orvane for one mode (0: 1 s ticks, 1: quick polling) in folders of its own.
start_orvane() {
    local quick=$1 root=$WORK/orvane-$1
    mkdir -p "$root"/{home,config/ZuSoft,data,orvane,tmp}
    printf '[Options]\nQuickPolling=%s\nShowSplash=0\nWatchInterfaces=%s\n' "$quick" "$DEV" \
        >"$root/config/ZuSoft/Orvane.conf"
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" XDG_CONFIG_HOME="$root/config" \
        XDG_DATA_HOME="$root/data" ORVANE_HOME="$root/orvane" TMPDIR="$root/tmp" \
        QT_QPA_PLATFORM=offscreen "$ORVANE" >"$root/out.txt" 2>&1 &
    PIDS+=($!)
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

start_orvane 0
ORVANE_NORMAL=${PIDS[-1]}
start_orvane 1
ORVANE_QUICK=${PIDS[-1]}
"$IDLE" 1000 &
PIDS+=($!)
IDLE_NORMAL=$!
"$IDLE" 250 &
PIDS+=($!)
IDLE_QUICK=$!

# The state file appears once a tracked connection has lived ten ticks.
for _ in $(seq 1 300); do
    if [ -e "$WORK/orvane-0/orvane/orvane.sav" ] && [ -e "$WORK/orvane-1/orvane/orvane.sav" ]; then
        break
    fi
    sleep 0.1
done
for mode in 0 1; do
    if [ ! -e "$WORK/orvane-$mode/orvane/orvane.sav" ]; then
        echo "link_cpu: orvane (QuickPolling=$mode) did not track $DEV" >&2
        cat "$WORK/orvane-$mode/out.txt" >&2
        exit 1
    fi
done
sleep 2

declare -A START
for pid in "$ORVANE_NORMAL" "$ORVANE_QUICK" "$IDLE_NORMAL" "$IDLE_QUICK"; do
    START[$pid]=$(cpu_ns "$pid")
done
sleep "$DURATION"
declare -A USED
for pid in "$ORVANE_NORMAL" "$ORVANE_QUICK" "$IDLE_NORMAL" "$IDLE_QUICK"; do
    kill -0 "$pid" 2>/dev/null || { echo "link_cpu: process $pid ended early" >&2; exit 1; }
    USED[$pid]=$(( $(cpu_ns "$pid") - START[$pid] ))
done

report() {
    local what=$1 program=${USED[$2]} idle=${USED[$3]}
    awk -v what="$what" -v p="$program" -v i="$idle" -v s="$DURATION" -v t="$TARGET_RATIO" 'BEGIN {
        ratio = i > 0 ? p / i : 0
        printf "link cpu, %s: orvane %.4f%% of a core (%.2f ms in %d s), idle Qt timer %.4f%% (%.2f ms), ratio %.1f (target at most %d): %s\n",
            what, p / (s * 1e7), p / 1e6, s, i / (s * 1e7), i / 1e6, ratio, t, (i > 0 && ratio <= t) ? "met" : "missed"
    }'
}
report "1 s ticks" "$ORVANE_NORMAL" "$IDLE_NORMAL"
report "quick polling" "$ORVANE_QUICK" "$IDLE_QUICK"
