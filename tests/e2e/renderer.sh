#!/usr/bin/env bash
# The renderer the game draws with under Xvfb, where SDL's default renderer
# is opengl on Mesa's llvmpipe. Started with no variables, the game asks a
# process of its own which device the default renderer draws with,
# remembers the answer in its cache folder, and draws with SDL's software
# renderer: it never loads an OpenGL, EGL or Vulkan library itself, which is
# what the process's memory map shows. A second start takes the remembered
# answer. Started with SDL_RENDER_DRIVER=opengl, it draws with opengl.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

GRAPHICS_LIBS='/lib(GL|GLX|EGL|OpenGL|GLESv2|vulkan)[._]'

# The graphics libraries the game's process has mapped, one per line.
graphics_libs() {
    grep -oE "[^ ]*${GRAPHICS_LIBS}[^ ]*" "/proc/$GAME_PID/maps" 2>/dev/null | sort -u
}

# Starts the game, waits for its first frame, and reads its memory map.
start_and_look() {
    e2e_start_game "$1"
    e2e_wait_window
    LIBS=$(graphics_libs)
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
[ -z "$LIBS" ] || e2e_fail "the game loaded graphics libraries, so it does not draw with the software renderer:
$LIBS"
[ -f "$RECORD" ] || e2e_fail "no remembered answer at $RECORD"
grep -qx 'renderer=opengl' "$RECORD" || e2e_fail "SDL's default renderer here should be opengl: $(cat "$RECORD")"
grep -qi '^device=.*llvmpipe' "$RECORD" || e2e_fail "the device here should be llvmpipe: $(cat "$RECORD")"
e2e_log "remembered: $(grep '^device=' "$RECORD")"
end_game

# --- Run 2: the remembered answer, asked again in the background ------------
start_and_look "$HOME1"
[ -z "$LIBS" ] || e2e_fail "the second start loaded graphics libraries:
$LIBS"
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
e2e_log "software by itself, opengl when named"
