#!/usr/bin/env bash
# The renderer the game draws with under Xvfb. Started with no variables,
# the game asks a process of its own (its own program started anew) which
# device SDL's default renderer draws with, remembers the answer in its
# cache folder, and draws with what that device calls for: SDL's software
# renderer on a CPU rasterizer (Mesa's llvmpipe, which is what Xvfb's GLX
# has), never loading an OpenGL, EGL or Vulkan library itself, or SDL's
# default renderer on a GPU; the process's memory map shows which. The
# asking process does not outlive its work as the game's zombie. A second
# start draws at once with what the remembered answer calls for, and asks
# again in the background, which puts this machine's answer back in the
# record. Started with SDL_RENDER_DRIVER=opengl, it draws with opengl.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

GRAPHICS_LIBS='/lib(GL|GLX|EGL|OpenGL|GLESv2|vulkan)[._]'
# Device names of rasterizers that run on the CPU, as the drivers put them.
CPU_RASTERIZERS='llvmpipe|lavapipe|softpipe|swrast|software rasterizer|swiftshader|basic render driver|gdi generic|software renderer'
PROBE_END_S=25  # the asking process gives up after 20 s

# The graphics libraries the game's process has mapped, one per line.
graphics_libs() {
    grep -oE "[^ ]*${GRAPHICS_LIBS}[^ ]*" "/proc/$GAME_PID/maps" 2>/dev/null | sort -u
}

# The game's child processes, "PID STATE" each, read from /proc by parent id.
children_of_game() {
    local stat rest pid state ppid
    for stat in /proc/[0-9]*/stat; do
        rest=$(sed -e 's/^.*) //' "$stat" 2>/dev/null) || continue
        read -r state ppid _ <<<"$rest"
        pid=${stat#/proc/}
        pid=${pid%/stat}
        [ "$ppid" = "$GAME_PID" ] && printf '%s %s\n' "$pid" "$state"
    done
    return 0
}

# Waits until the game has no child process left: the asking process has
# done its work and was reaped, not left behind as a zombie.
expect_no_children_left() {
    local deadline=$((SECONDS + PROBE_END_S)) left
    while left=$(children_of_game) && [ -n "$left" ]; do
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "the game still has child processes after $PROBE_END_S s (pid state): $left"
        sleep 0.1
    done
}

# Starts the game, waits for its first frame, and reads its memory map.
start_and_look() {
    e2e_start_game "$1"
    e2e_wait_window
    LIBS=$(graphics_libs)
}

# Whether the graphics libraries mapped are those of the renderer that the
# device named in $1 calls for: none for a CPU rasterizer (the software
# renderer), OpenGL's for a GPU (the default renderer on X11).
expect_renderer_for() {
    local device=$1 what=$2
    if printf '%s\n' "$device" | grep -qiE "$CPU_RASTERIZERS"; then
        [ -z "$LIBS" ] || e2e_fail "$what: the device draws on the CPU ($device), so the game should draw with the software renderer; it loaded:
$LIBS"
    else
        printf '%s\n' "$LIBS" | grep -qE '/lib(GL|GLX|EGL|vulkan)[._]' ||
            e2e_fail "$what: the device is a GPU ($device), so the game should keep SDL's default renderer; it mapped: ${LIBS:-nothing}"
    fi
}

end_game() {
    e2e_close_window
    e2e_wait_exit
    e2e_expect_exit_code 0
}

e2e_new_home choice
HOME1=$NEW_HOME
RECORD="$HOME1/.cache/pelterwick/drawing-device"

# --- Run 1: nothing remembered; the answer is awaited -----------------------
start_and_look "$HOME1"
[ -f "$RECORD" ] || e2e_fail "no remembered answer at $RECORD"
grep -qx 'renderer=opengl' "$RECORD" || e2e_fail "SDL's default renderer under Xvfb should be opengl: $(cat "$RECORD")"
DEVICE=$(sed -n 's/^device=//p' "$RECORD")
[ -n "$DEVICE" ] || e2e_fail "the record names no device: $(cat "$RECORD")"
e2e_log "remembered: $DEVICE"
expect_renderer_for "$DEVICE" "the first start"
expect_no_children_left
end_game

# --- Run 2: the remembered answer, asked again in the background ------------
# The record is made to name a device of the other kind: the game draws at
# once with what that one calls for, and its background question puts this
# machine's device back.
if printf '%s\n' "$DEVICE" | grep -qiE "$CPU_RASTERIZERS"; then
    OTHER='NVIDIA GeForce GTX 1080/PCIe/SSE2'
else
    OTHER='llvmpipe (LLVM 15.0.6, 256 bits)'
fi
sed -i "s|^device=.*|device=$OTHER|" "$RECORD"
start_and_look "$HOME1"
expect_renderer_for "$OTHER" "the second start, with $OTHER remembered"
expect_no_children_left
grep -qxF "device=$DEVICE" "$RECORD" ||
    e2e_fail "the background question did not remember this machine's device ($DEVICE): $(cat "$RECORD")"
end_game

# --- Run 3: the player names opengl ------------------------------------------
e2e_new_home opengl
E2E_RUN_AS=(env SDL_RENDER_DRIVER=opengl)
start_and_look "$NEW_HOME"
E2E_RUN_AS=()
printf '%s\n' "$LIBS" | grep -qE '/libGLX?[._]' ||
    e2e_fail "with SDL_RENDER_DRIVER=opengl the game should draw with OpenGL; it mapped: ${LIBS:-nothing}"
[ ! -e "$NEW_HOME/.cache/pelterwick/drawing-device" ] ||
    e2e_fail "with a renderer named, nothing is asked or remembered"
end_game
e2e_log "the renderer the device calls for, remembered and asked again; opengl when named"
