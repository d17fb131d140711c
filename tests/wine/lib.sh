# shellcheck shell=bash
# Shared helpers of the end-to-end tests of the Windows game under Wine:
# each script sources this file and calls wine_setup with its arguments:
#
#   bash SCRIPT BUILD_DIR WINE_WINDOW
#
# BUILD_DIR is the Windows build whose zip zip.sh unpacked (the game is
# started from there, as a player starts it), WINE_WINDOW the helper that
# finds the game's client area and closes its windows as Windows sees them
# (tools/windows/check/wine_window.cpp). Every test gets its own X server,
# its own Wine prefix (so its own user profile, where the saves go) and
# Wine server; everything started is ended by its process id, and the
# prefix's programs with its server, when the script exits. The helpers of
# tests/e2e/lib.sh (log, fail, screenshots' pixels, Xvfb) are used as they are.

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
E2E_NAME=$(basename "${BASH_SOURCE[1]:-$0}" .sh)
E2E_NAME=wine_$E2E_NAME

WINE_CLIENT_X=0  # the client area of the game's window on the screen
WINE_CLIENT_Y=0
WINE_CLIENT_W=0
WINE_CLIENT_H=0

wine_cleanup() {
    local rc=$?
    [ -n "${WINEPREFIX:-}" ] && pelterwick_wine_end
    (exit "$rc")
    e2e_cleanup
}

wine_setup() {
    [ $# -ge 2 ] || e2e_fail "usage: $0 BUILD_DIR WINE_WINDOW"
    local build
    build=$(cd "$1" && pwd) || e2e_fail "no build folder at $1"
    WINE_WINDOW=$(realpath -e "$2") || e2e_fail "no window helper at $2"
    [ -f "$build/wine-e2e/game-dir" ] || e2e_fail "the zip is not unpacked (the set-up test wine_e2e_zip)"
    WINE_GAME_DIR=$(cat "$build/wine-e2e/game-dir")
    WINE_GAME_EXE=$WINE_GAME_DIR/pelterwick.exe
    [ -f "$WINE_GAME_EXE" ] || e2e_fail "no game at $WINE_GAME_EXE"
    E2E_PPM_PIXELS=$build/wine-e2e/ppm_pixels
    [ -x "$E2E_PPM_PIXELS" ] || e2e_fail "no pixel reader at $E2E_PPM_PIXELS"
    e2e_require_tool Xvfb
    e2e_require_tool xdotool
    e2e_require_tool wine
    [ -x /usr/bin/import ] || e2e_missing "ImageMagick's import is not installed"
    E2E_IMPORT=/usr/bin/import
    E2E_CONVERT=/usr/bin/convert
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pelterwick-$E2E_NAME.XXXXXX") || e2e_fail "mktemp failed"
    trap wine_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    e2e_start_xvfb
    # shellcheck source=tools/windows/wine-env.sh
    source "$E2E_LIB_DIR/../../tools/windows/wine-env.sh"
    # A prefix of its own: a fresh user profile. Made and started before
    # anything is timed: a first start of Wine takes its while.
    pelterwick_wine_prefix "$E2E_TMP/prefix" || e2e_fail "no Wine prefix"
    pelterwick_wine_begin
    WINE_PROFILE=$WINEPREFIX/drive_c/users/$(id -un)
    [ -d "$WINE_PROFILE" ] || e2e_fail "no user profile at $WINE_PROFILE"
    WINE_SAVE_DIR=$WINE_PROFILE/.config/Pelterwick
    e2e_log "Wine $(wine --version 2>/dev/null), prefix $WINEPREFIX, game $WINE_GAME_EXE"
}

# Starts the game from a folder of its own (not the game's: it finds its
# assets beside the executable), its console lines into files of the run
# (standard output into WINE_STDOUT instead, where that is set), with the
# variables given added to its environment. The game's window is asked for
# nothing here. wine_start_game [VAR=VALUE...]
wine_start_game() {
    E2E_RUN=$((E2E_RUN + 1))
    GAME_OUT=${WINE_STDOUT:-$E2E_TMP/stdout-$E2E_RUN.txt}
    GAME_ERR=$E2E_TMP/stderr-$E2E_RUN.txt
    mkdir -p "$E2E_TMP/elsewhere"
    (cd "$E2E_TMP/elsewhere" && exec env "$@" wine "$WINE_GAME_EXE" >"$GAME_OUT" 2>"$GAME_ERR" </dev/null) &
    GAME_PID=$!
    E2E_PIDS+=("$GAME_PID")
    e2e_log "started the game (pid $GAME_PID), run $E2E_RUN"
}

# The console lines of a run, without the CR of Windows's text mode.
wine_lines() { tr -d '\r' <"$1"; }

# Takes a screenshot of the game's client area: client coordinates, as on
# Linux. wine_shot NAME
wine_shot() {
    local path="$E2E_TMP/$1.ppm"
    timeout -k 1 30 "$E2E_IMPORT" -silent -window root \
        -crop "${WINE_CLIENT_W}x${WINE_CLIENT_H}+${WINE_CLIENT_X}+${WINE_CLIENT_Y}" +repage -depth 8 "ppm:$path" \
        2>"$E2E_TMP/import.log" || e2e_fail "import could not capture the screen: $(cat "$E2E_TMP/import.log")"
    e2e_keep_shot "$path" "$1"
    SHOT=$path
}

# Waits until the game's window shows its first frame: a client area
# (as Windows reports it) with the white background and the HUD's pink
# text, at their places at E2E_SCALE_PCT. Sets the WINE_CLIENT_* fields.
wine_wait_window() {
    local timeout=${1:-60} deadline geometry n
    deadline=$((SECONDS + timeout))
    while :; do
        if geometry=$(wine "$WINE_WINDOW" client 2>/dev/null) && [ -n "$geometry" ]; then
            read -r WINE_CLIENT_X WINE_CLIENT_Y WINE_CLIENT_W WINE_CLIENT_H <<<"$(tr -d '\r' <<<"$geometry")"
            wine_shot "first-frame-$E2E_RUN"
            if [ "$(e2e_pixel "$SHOT" "$(e2e_px 480)" "$(e2e_px 110)")" = "255,255,255" ]; then
                n=$(e2e_count "$SHOT" "$(e2e_px 15)" "$(e2e_px 12)" "$(e2e_px 185)" "$(e2e_px 20)" \
                    'r > g + 60 && r > b + 40')
                if [ "$n" -gt 0 ] 2>/dev/null; then
                    e2e_log "the window's client area ${WINE_CLIENT_W}x${WINE_CLIENT_H} at" \
                        "(${WINE_CLIENT_X}, ${WINE_CLIENT_Y}) shows its first frame"
                    return 0
                fi
            fi
        fi
        e2e_alive "$GAME_PID" || e2e_fail "the game ended before its window showed a frame"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no window of the game showed a drawn frame within $timeout s"
        sleep 0.1
    done
}

# A real click (XTEST) at client coordinates.
wine_click() {
    xdotool mousemove "$((WINE_CLIENT_X + $1))" "$((WINE_CLIENT_Y + $2))" click 1 ||
        e2e_fail "xdotool could not click at ($1, $2)"
}

# Waits for the game's end and sets GAME_RC; fails after the timeout.
wine_wait_exit() {
    e2e_await_end "$GAME_PID" "${1:-30}" "the game"
    GAME_RC=$E2E_END_RC
    e2e_log "the game ended with exit code $GAME_RC"
}

# The points of a whole save file ("" when it is not one), as its bytes are.
wine_save_points() {
    local file=$1
    [ -f "$file" ] || return 0
    awk 'BEGIN { ok = 1 }
        NR == 1 { if ($0 != "PELTERWICK_SAVE_1\r") ok = 0 }
        NR >= 2 && NR <= 4 { if ($0 !~ /^[0-9]+\r$/) ok = 0; v[NR] = $0 }
        END { if (ok && NR == 4) { sub(/\r$/, "", v[2]); print v[2] } }' "$file"
}

# Writes a save the way the Windows game does, with CR LF line ends.
wine_write_save() { # points kids upgrades
    mkdir -p "$WINE_SAVE_DIR"
    printf 'PELTERWICK_SAVE_1\r\n%s\r\n%s\r\n%s\r\n' "$1" "$2" "$3" >"$WINE_SAVE_DIR/save.dat"
}

# Sets the display's resolution in this test's own prefix, as Windows's
# display settings do (96 dpi is 100%, 144 is 150%, 192 is 200%), and
# begins a new session with it, as signing out and in again does: no
# program of the test's prefix runs meanwhile. Wine reads the user's
# LogPixels as the system's DPI when a program starts; since Wine 9 each
# monitor keeps the DPI it had when the session's desktop started (Wine 8
# gives every monitor the starting program's), and SDL takes the monitor's
# for the display's scale. Also sets the scale the checks expect.
# wine_set_dpi DPI
wine_set_dpi() {
    local dpi=$1 key='HKCU\Control Panel\Desktop'
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >"$E2E_TMP/reg.log" 2>&1 ||
        e2e_fail "could not set LogPixels to $dpi: $(cat "$E2E_TMP/reg.log")"
    wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' |
        grep -q "LogPixels[[:space:]]*REG_DWORD[[:space:]]*$(printf '0x%x' "$dpi")\$" ||
        e2e_fail "the prefix does not hold LogPixels $dpi"
    pelterwick_wine_end
    pelterwick_wine_begin
    E2E_SCALE_PCT=$((dpi * 100 / 96))
    e2e_log "LogPixels $dpi: the display at $E2E_SCALE_PCT%, in a new session"
}
