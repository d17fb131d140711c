#!/usr/bin/env bash
# Checks the benchmark's real-pace row against a real window: 100 kids at 6
# upgrades (from a save in a scratch HOME) in an X window under a private
# Xvfb, measured two ways:
#
#  1. pelterwick_bench --window: the game's own start-up and loop passes
#     (present and 8 ms delay included) in the window, timed pass by pass;
#  2. the real game binary, from outside: the CPU time it uses per second
#     of wall time, read from /proc/<pid>/stat. With one thread doing the
#     work and sleeping 8 ms a frame, a share f of one core means about
#     8 f / (1 - f) ms of work a frame (the software renderer only; opengl
#     on llvmpipe draws in threads of its own).
#
# Each with the software renderer (with and without SDL_FRAMEBUFFER_ACCELERATION=0)
# and with SDL's default renderer.
#
#   tools/bench/window_check.sh BUILD_DIR      (e.g. build)
#
# Everything it starts is ended by its process id.
set -euo pipefail

build=${1:?usage: window_check.sh BUILD_DIR}
bench=$build/tools/pelterwick_bench
game_dir=$build/game
warmup_s=30   # every kid throws after 25.75 s
sample_s=10

tmp=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

# A private X server on a display it picks itself.
. "$(dirname "$0")/xvfb.sh"
start_private_xvfb "$tmp"
pids+=("$XVFB_PID")
await_private_xvfb "$tmp"

# 100 kids at 6 upgrades in slot 1.
export HOME=$tmp/home
mkdir -p "$HOME/.config/Pelterwick"
printf 'PELTERWICK_SAVE_1\n0\n100\n6\n' >"$HOME/.config/Pelterwick/save.dat"
export SDL_VIDEO_DRIVER=x11

# Clock ticks of user and system time of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The real game from outside: CPU share over sample_s seconds after the warm-up.
outside() {
    local label=$1 pid t0 t1 hz
    shift
    (cd "$game_dir" && exec env "$@" ./pelterwick) >"$tmp/game.out" 2>&1 &
    pid=$!
    pids+=("$pid")
    sleep "$warmup_s"
    t0=$(cpu_ticks "$pid")
    sleep "$sample_s"
    t1=$(cpu_ticks "$pid")
    kill -TERM "$pid"
    wait "$pid" || true
    hz=$(getconf CLK_TCK)
    awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$sample_s" -v label="$label" 'BEGIN {
        f = (b - a) / hz / s
        if (f < 0.99) printf "game binary, %s: %.0f%% of a core, about %.1f ms of work a frame\n", label, 100 * f, 8 * f / (1 - f)
        else printf "game binary, %s: %.0f%% of a core (CPU-bound)\n", label, 100 * f
    }'
}

run() {
    local label=$1
    shift
    env "$@" "$bench" --window
    outside "$label" "$@"
}

run "software" SDL_RENDER_DRIVER=software
run "software, no framebuffer acceleration" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
run "default renderer" -u SDL_RENDER_DRIVER
