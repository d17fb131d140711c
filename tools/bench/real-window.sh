#!/usr/bin/env bash
# The real game in a real X window, measured from outside the way a player
# meets it: the built binary under a private Xvfb (3840 x 2160), started
# with no variables (the renderer the game chooses for itself) and, for
# comparison, with SDL_RENDER_DRIVER=opengl (what SDL's default renderer
# gave before the game chose). Its frames are timed by their presents: a
# small library preloaded into the game (present_probe.c) writes the time
# of every SDL_RenderPresent, so the game itself is the one measured.
#
#   tools/bench/real-window.sh [BUILD_DIR] [SECONDS] [VAR=VALUE...]
#
# BUILD_DIR is a Release build (default build, from ./run); SECONDS the span
# each figure is taken over (default 10); variables after them make a third
# case, started with those (to compare an older build's workaround, say).
# Prints a markdown table:
#
#  - first frame: from exec to the first present, the median of 7 starts
#    that find the drawing device remembered, and the very first start,
#    which has to ask for it;
#  - frames a second and CPU time (a share of one core, the game's process
#    alone, from /proc) idle, with 100 kids at 6 upgrades and with 2,000
#    misses on screen; CPU with the window unmapped, as a desktop does to a
#    minimised window;
#  - 100 kids at 1920 x 1080 and 3840 x 2160: frames a second and peak RSS;
#  - the corner dragged from 960 x 540 to those sizes in 40 steps: the
#    longest time between two presents, from the first step to 2 s after
#    the last.
#
# All of it takes about six minutes; run it on a quiet machine. Everything
# it starts is ended by its process id.
set -u

cd "$(dirname "$0")/../.."
. tools/bench/xvfb.sh
BUILD=$(cd "${1:-build}" && pwd) || { echo "no build folder at ${1:-build}" >&2; exit 1; }
SPAN_S=${2:-10}
EXTRA_CASE=("${@:3}")
GAME_DIR="$BUILD/game"
[ -x "$GAME_DIR/pelterwick" ] || { echo "no game at $GAME_DIR (cmake --build $BUILD first)" >&2; exit 1; }
for tool in Xvfb xdotool cc; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

KIDS_WARMUP_S=28        # the last of 100 kids first throws 25.75 s after the start
FIRST_FRAME_STARTS=7
DRAG_STEPS=40
MISSES=2000
TICKS=$(getconf CLK_TCK)

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/pelterwick-window.XXXXXX") || exit 1
PIDS=()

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

cc -O2 -shared -fPIC tools/bench/present_probe.c -o "$SCRATCH/present_probe.so" -ldl ||
    { echo "cannot build the present probe" >&2; exit 1; }

# A private X server, big enough for the biggest window.
: >"$SCRATCH/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp -noreset 3>"$SCRATCH/display" \
    >"$SCRATCH/xvfb.log" 2>&1 </dev/null &
XVFB_PID=$!
PIDS+=("$XVFB_PID")
await_private_xvfb "$SCRATCH"

now_ns() { date +%s%N; }
cpu_ticks() { sed -e 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
peak_rss_mb() { awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

# Starts the game with a HOME and extra environment; GAME_PID, GAME_T0 and
# GAME_LOG (its presents) are set. start_game HOME [VAR=VALUE...]
start_game() {
    local home=$1
    shift
    GAME_LOG="$SCRATCH/presents.$RANDOM"
    GAME_T0=$(now_ns)
    (cd "$GAME_DIR" && exec env HOME="$home" XDG_CACHE_HOME="$home/.cache" SDL_VIDEO_DRIVER=x11 \
        PRESENT_PROBE_LOG="$GAME_LOG" PRESENT_PROBE_T0="$GAME_T0" LD_PRELOAD="$SCRATCH/present_probe.so" \
        "$@" ./pelterwick) >"$SCRATCH/game.out" 2>"$SCRATCH/game.err" </dev/null &
    GAME_PID=$!
    PIDS+=("$GAME_PID")
}
end_game() {
    stop_pid "$GAME_PID"
    unset 'PIDS[${#PIDS[@]}-1]'
}
# Waits for the first present; its time from exec in ms goes to FIRST_MS.
await_first_frame() {
    local i
    for ((i = 0; i < 300; i++)); do
        [ -s "$GAME_LOG" ] && break
        sleep 0.02
    done
    FIRST_MS=$(head -n 1 "$GAME_LOG" | awk '{ printf "%.0f", $1 / 1e6 }')
    WID=""
    for ((i = 0; i < 100; i++)); do
        WID=$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null | head -n 1)
        [ -n "$WID" ] && break
        sleep 0.05
    done
}
save_with() { # HOME KIDS UPGRADES
    mkdir -p "$1/.config/Pelterwick"
    printf 'PELTERWICK_SAVE_1\n0\n%s\n%s\n' "$2" "$3" >"$1/.config/Pelterwick/save.dat"
}
# Frames a second and CPU share over SPAN_S from now: FPS, CPU.
measure_span() {
    local a b ta tb
    a=$(cpu_ticks "$GAME_PID")
    ta=$(now_ns)
    sleep "$SPAN_S"
    b=$(cpu_ticks "$GAME_PID")
    tb=$(now_ns)
    FPS=$(awk -v from=$((ta - GAME_T0)) -v to=$((tb - GAME_T0)) '$1 >= from && $1 < to { n++ }
        END { printf "%.0f", n / ((to - from) / 1e9) }' "$GAME_LOG")
    CPU=$(awk -v t=$((b - a)) -v hz="$TICKS" -v ns=$((tb - ta)) 'BEGIN { printf "%.1f%%", 100 * t / hz / (ns / 1e9) }')
}
# The longest time between presents from FROM ns (absolute) to the log's end: LONGEST (ms).
longest_gap_since() {
    LONGEST=$(awk -v from=$(($1 - GAME_T0)) '$1 >= from { if (prev && $1 - prev > g) g = $1 - prev; prev = $1 }
        END { printf "%.0f", g / 1e6 }' "$GAME_LOG")
}
drag_to() { # W H: from the window's size now, in DRAG_STEPS steps, a step a frame or so
    local w0 h0 i WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    w0=$WIDTH
    h0=$HEIGHT
    for ((i = 1; i <= DRAG_STEPS; i++)); do
        xdotool windowsize "$WID" $((w0 + ($1 - w0) * i / DRAG_STEPS)) $((h0 + ($2 - h0) * i / DRAG_STEPS))
        sleep 0.012
    done
}

ROWS=()
row() { ROWS+=("| $1 | $2 | $3 |"); }

measure_renderer() { # LABEL [VAR=VALUE...]
    local label=$1 home i firsts first_start median
    shift
    # --- First frame -----------------------------------------------------
    home="$SCRATCH/home-first-$label"
    mkdir -p "$home"
    firsts=()
    for ((i = 0; i <= FIRST_FRAME_STARTS; i++)); do
        start_game "$home" "$@"
        await_first_frame
        end_game
        if [ "$i" -eq 0 ]; then first_start=$FIRST_MS; else firsts+=("$FIRST_MS"); fi
        sleep 1  # the asking process of this start finishes before the next
    done
    median=$(printf '%s\n' "${firsts[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    row "$label" "first frame after exec, median of $FIRST_FRAME_STARTS starts" "$median ms ($(printf '%s ' "${firsts[@]}")ms)"
    row "$label" "first frame, the very first start" "$first_start ms"

    # --- Idle --------------------------------------------------------------
    home="$SCRATCH/home-idle-$label"
    save_with "$home" 0 0
    cp -r "$SCRATCH/home-first-$label/.cache" "$home/" 2>/dev/null
    start_game "$home" "$@"
    await_first_frame
    sleep 2
    measure_span
    row "$label" "idle, shown" "$FPS fps, CPU $CPU"
    xdotool windowunmap "$WID"
    sleep 1
    measure_span
    row "$label" "idle, hidden" "CPU $CPU"
    end_game

    # --- 2,000 misses --------------------------------------------------------
    local clicks=() x y
    start_game "$home" "$@"
    await_first_frame
    clicks=()
    for ((i = 0; i < MISSES; i++)); do
        x=$((10 + (i * 37) % 940))
        y=$((75 + (i * 7) % 70))
        clicks+=(mousemove --window "$WID" "$x" "$y" click 1)
    done
    xdotool "${clicks[@]}"
    sleep 3  # the last ones land and settle
    measure_span
    row "$label" "$MISSES misses, shown" "$FPS fps, CPU $CPU"
    end_game

    # --- 100 kids at 6 upgrades, then bigger windows -----------------------
    home="$SCRATCH/home-kids-$label"
    save_with "$home" 100 6
    cp -r "$SCRATCH/home-first-$label/.cache" "$home/" 2>/dev/null
    start_game "$home" "$@"
    await_first_frame
    sleep "$KIDS_WARMUP_S"
    measure_span
    row "$label" "100 kids at 6 upgrades, 960x540" "$FPS fps, CPU $CPU, peak RSS $(peak_rss_mb "$GAME_PID") MB"
    xdotool windowunmap "$WID"
    sleep 1
    measure_span
    row "$label" "100 kids, hidden" "CPU $CPU"
    xdotool windowmap "$WID"
    sleep 2
    local t size w h
    for size in 1920x1080 3840x2160; do
        w=${size%x*}
        h=${size#*x}
        t=$(now_ns)
        drag_to "$w" "$h"
        sleep 2
        longest_gap_since "$t"
        row "$label" "drag 960x540 to $size in $DRAG_STEPS steps" "longest frame $LONGEST ms"
        sleep 1
        measure_span
        row "$label" "100 kids at $size" "$FPS fps, CPU $CPU, peak RSS $(peak_rss_mb "$GAME_PID") MB"
        xdotool windowsize "$WID" 960 540
        sleep 2
    done
    end_game
}

measure_renderer "no variables (the game's choice)"
measure_renderer "SDL_RENDER_DRIVER=opengl" SDL_RENDER_DRIVER=opengl
[ "${#EXTRA_CASE[@]}" -eq 0 ] || measure_renderer "${EXTRA_CASE[*]}" "${EXTRA_CASE[@]}"

echo "The real game under Xvfb ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)); spans of $SPAN_S s"
echo
echo "| started with | case | figure |"
echo "|---|---|---|"
printf '%s\n' "${ROWS[@]}"
