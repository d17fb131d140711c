#!/usr/bin/env bash
# How much of one CPU core the real game uses while it runs on its own: idle
# (no kids, only Bob walking) and with 100 kids at full throwing speed, with
# its window shown and with it hidden, for the software renderer and for
# SDL's default one. Each case starts the built game in a window of a
# private Xvfb server with a scratch HOME holding the case's save, lets it
# settle, then reads the process's user and system CPU time from
# /proc/PID/stat at the start and the end of the measured span. Prints a
# markdown table.
#
#   tools/bench/cpu-use.sh [GAME_DIR] [SECONDS]
#
# GAME_DIR is the staged game folder (default build/game, from ./run or
# cmake --build build); SECONDS the measured span of each case (default 20).
# Eight cases of SECONDS each plus their warm-ups take about six minutes;
# run it in the background on a busy machine, and compare figures taken
# while nothing else runs. Needs Xvfb and xdotool.
#
# A window manager hides a minimised window by unmapping it; without one,
# `xdotool windowunmap` does the same.
set -u

cd "$(dirname "$0")/../.."
. tools/bench/xvfb.sh
GAME_DIR=$(cd "${1:-build/game}" && pwd) || { echo "no game folder at ${1:-build/game}" >&2; exit 1; }
SPAN_S=${2:-20}
GAME="$GAME_DIR/pelterwick"
[ -x "$GAME" ] || { echo "no game executable at $GAME (build it first)" >&2; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

# Settling time before the measured span: the kids' first throws are
# staggered by 250 ms, so the last of 100 starts 25.75 s after the start.
IDLE_WARMUP_S=3
KIDS_WARMUP_S=28
KIDS=100
FULL_SPEED_UPGRADES=6  # the throw interval reaches its 350 ms floor here
TICKS=$(getconf CLK_TCK)

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/pelterwick-cpu.XXXXXX") || exit 1
PIDS=()

# Ends one process started here, by its id.
stop_pid() {
    local pid=$1 i
    kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = Z ] && break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_pid "${PIDS[i]}"; done
    rm -rf "$SCRATCH"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A private X server for all the cases.
start_private_xvfb "$SCRATCH"
PIDS+=("$XVFB_PID")
await_private_xvfb "$SCRATCH"

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    sed -e 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Measures one case; its share of a core in percent goes to RESULT. Runs in
# this shell, so that the game's id stays in PIDS for the clean-up.
# measure RENDERER(default|software) KIDS UPGRADES WARMUP VISIBILITY(shown|hidden)
measure() {
    local renderer=$1 kids=$2 upgrades=$3 warmup=$4 visibility=$5
    local home="$SCRATCH/home-$renderer-$kids-$visibility" pid wid start_ticks end_ticks start_ns end_ns i
    mkdir -p "$home/.config/Pelterwick"
    printf 'PELTERWICK_SAVE_1\n0\n%s\n%s\n' "$kids" "$upgrades" >"$home/.config/Pelterwick/save.dat"
    (
        cd "$GAME_DIR" || exit 126
        if [ "$renderer" = software ]; then export SDL_RENDER_DRIVER=software; else unset SDL_RENDER_DRIVER; fi
        exec env HOME="$home" SDL_VIDEO_DRIVER=x11 ./pelterwick
    ) >"$SCRATCH/game.out" 2>"$SCRATCH/game.err" </dev/null &
    pid=$!
    PIDS+=("$pid")
    wid=""
    for ((i = 0; i < 300; i++)); do
        wid=$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null | head -n 1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        echo "the game showed no window ($renderer, $kids kids)" >&2
        cat "$SCRATCH/game.err" >&2
        stop_pid "$pid"
        unset 'PIDS[${#PIDS[@]}-1]'
        RESULT="n/a"
        return
    fi
    [ "$visibility" = hidden ] && xdotool windowunmap "$wid"
    sleep "$warmup"
    start_ticks=$(cpu_ticks "$pid")
    start_ns=$(date +%s%N)
    sleep "$SPAN_S"
    end_ticks=$(cpu_ticks "$pid")
    end_ns=$(date +%s%N)
    stop_pid "$pid"
    unset 'PIDS[${#PIDS[@]}-1]'
    RESULT=$(awk -v t=$((end_ticks - start_ticks)) -v hz="$TICKS" -v ns=$((end_ns - start_ns)) \
        'BEGIN { printf "%.1f%%", 100 * (t / hz) / (ns / 1e9) }')
}

echo "CPU use of the game as a share of one core over ${SPAN_S} s (Xvfb, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "| renderer | play | window shown | window hidden |"
echo "|---|---|---|---|"
for renderer in software default; do
    for play in idle kids; do
        if [ "$play" = idle ]; then
            args=(0 0 "$IDLE_WARMUP_S")
            label="idle (Bob alone)"
        else
            args=("$KIDS" "$FULL_SPEED_UPGRADES" "$KIDS_WARMUP_S")
            label="$KIDS kids at full speed"
        fi
        measure "$renderer" "${args[@]}" shown
        shown=$RESULT
        measure "$renderer" "${args[@]}" hidden
        hidden=$RESULT
        echo "| $renderer | $label | $shown | $hidden |"
    done
done
