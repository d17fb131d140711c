#!/usr/bin/env bash
# The zip's game under Wine on a display at another scale, set as Windows's
# display settings set it (LogPixels 144 is 150%, 192 is 200%) in the
# test's own prefix, for a new session: the game is per-monitor DPI aware
# by its own manifest, whatever SDL is told (a game that is not gets a
# picture stretched by Wine 9 and later, as by Windows 10 and 11, and sees
# 96 dpi); the client area is 960s x 540s device pixels; the HUD's
# text is rendered at the device's resolution, its strokes s times as thick
# as at 96 dpi (measured on the same X server); a click at SHOP's logical
# position times s toggles the shop panel at its scaled place; and a throw
# at Bob's drawn position scores, with its console line and the save.
#
#   bash display_scale.sh BUILD_DIR WINE_WINDOW DPI
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
DPI=${3:?usage: display_scale.sh BUILD_DIR WINE_WINDOW DPI}
E2E_NAME="$E2E_NAME-$DPI"
# Room for a 1920 x 1080 client area and its frame: parts of a window off
# the screen have no pixels to take a screenshot of.
E2E_SCREEN_W=2400
E2E_SCREEN_H=1400
wine_setup "$1" "$2"

PANEL_FILL="$(e2e_is_rgb 255 247 250)"
# The shop panel (305, 155, 350, 245): well over 20000 logical pixels of
# its fill show around the offers.
shop_open() {
    local n
    n=$(e2e_count "$1" "$(e2e_px 305)" "$(e2e_px 155)" "$(e2e_px 350)" "$(e2e_px 245)" "$PANEL_FILL")
    e2e_number "$n"
    [ "$n" -ge $((20000 * E2E_SCALE_PCT * E2E_SCALE_PCT / 10000)) ]
}
shop_closed() { ! shop_open "$1"; }
# Takes screenshots until CHECK holds; fails with WHAT after the timeout.
wait_shot() { # name timeout what check
    local deadline=$((SECONDS + $2))
    while :; do
        wine_shot "$1"
        "$4" "$SHOT" && return 0
        e2e_alive "$GAME_PID" || e2e_fail "the game ended while waiting: $3"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$3 (not within $2 s)"
        sleep 0.1
    done
}
# The game window's DPI awareness is per-monitor.
expect_per_monitor() { # when
    local awareness
    awareness=$(wine "$WINE_WINDOW" awareness 2>/dev/null | tr -d '\r') ||
        e2e_fail "no game window to ask for its DPI awareness"
    [ "$awareness" = per-monitor ] || e2e_fail "$1, the game's window is DPI $awareness, not per-monitor aware"
    e2e_log "$1, the game's window is per-monitor DPI aware"
}
# Closes the game's window as its close button does; exit code 0.
close_game() {
    wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
    wine_wait_exit 30
    [ "$GAME_RC" -eq 0 ] || e2e_fail "closing the window ended the game with $GAME_RC, not 0"
}

# --- At 100%: the stroke to compare with ------------------------------------
# SDL told to make the game DPI unaware: the manifest decided before SDL
# could, at the process's start. (Wine 8 makes every program per-monitor
# aware as it starts, manifest or not, unless the user's DpiScalingVer is
# set; Wine 9 and later start a program unaware, as Windows does, and only
# its own declaration makes it aware.)
wine_set_dpi 96
wine_start_game SDL_WINDOWS_DPI_AWARENESS=unaware
wine_wait_window
[ "${WINE_CLIENT_W}x${WINE_CLIENT_H}" = 960x540 ] ||
    e2e_fail "at 96 dpi the client area is ${WINE_CLIENT_W}x${WINE_CLIENT_H}, not 960x540"
expect_per_monitor "with SDL_WINDOWS_DPI_AWARENESS=unaware"
wine_shot hud-100
stroke100=$(e2e_text_stroke "$SHOT")
e2e_log "at 100% the T's bar is $stroke100 px thick"
close_game

# --- At the display's scale ---------------------------------------------------
wine_set_dpi "$DPI"
wine_start_game
wine_wait_window
expected="$(e2e_px 960)x$(e2e_px 540)"
[ "${WINE_CLIENT_W}x${WINE_CLIENT_H}" = "$expected" ] ||
    e2e_fail "at $DPI dpi the client area is ${WINE_CLIENT_W}x${WINE_CLIENT_H}, not $expected"
e2e_log "the client area is $expected"
expect_per_monitor "at $DPI dpi"
wine_shot "hud-$E2E_SCALE_PCT"
FRAME=$SHOT
stroke=$(e2e_text_stroke "$FRAME")
e2e_log "at $E2E_SCALE_PCT% the T's bar is $stroke px thick"
awk -v a="$stroke100" -v b="$stroke" -v s="$E2E_SCALE_PCT" 'BEGIN {
        r = b / a; want = s / 100
        printf "-- stroke ratio %.2f, expected %.2f\n", r, want
        exit !(a > 0.5 && r > want * 0.88 && r < want * 1.12) }' ||
    e2e_fail "the text stroke is $stroke px at $E2E_SCALE_PCT% against $stroke100 px at 100%"

# SAVE (530, 12, 100, 44) at its logical place: its outline on the left
# edge, its fill inside, white just left of it.
e2e_expect_pixel "$FRAME" "$(e2e_px 530)" "$(e2e_px 34)" "240,125,155" "SAVE's outline, left edge"
e2e_expect_pixel "$FRAME" "$(e2e_px 535)" "$(e2e_px 17)" "255,224,235" "SAVE's fill"
e2e_expect_pixel "$FRAME" $(($(e2e_px 530) - 1)) "$(e2e_px 34)" "255,255,255" "just left of SAVE"

# SHOP at (810, 12, 135, 44): a click at its logical centre times the scale.
wine_click "$(e2e_px 877)" "$(e2e_px 34)"
wait_shot "shop-open-$E2E_SCALE_PCT" 10 "the shop did not open after a click on SHOP at $E2E_SCALE_PCT%" shop_open
wine_click "$(e2e_px 877)" "$(e2e_px 34)"
wait_shot "shop-closed-$E2E_SCALE_PCT" 10 "the shop did not close after a second click on SHOP" shop_closed
e2e_log "SHOP opens and closes the shop at $E2E_SCALE_PCT%"

# Bob's body crosses (636, 340) on every walk across (see
# tests/e2e/throwing.sh): clicks there, times the scale, every 0.1 s
# until a point is saved.
deadline=$((SECONDS + 20))
clicks=0
while [ -z "$(wine_save_points "$WINE_SAVE_DIR/save.dat")" ] ||
    [ "$(wine_save_points "$WINE_SAVE_DIR/save.dat")" -lt 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no point saved after $clicks clicks on Bob's path"
    e2e_alive "$GAME_PID" || e2e_fail "the game ended while throwing"
    if [ "$clicks" -lt 100 ]; then
        wine_click "$(e2e_px 636)" "$(e2e_px 340)"
        clicks=$((clicks + 1))
    fi
    sleep 0.1
done
e2e_log "a point saved after $clicks clicks"
wine_shot "after-throws-$E2E_SCALE_PCT"

close_game
wine_lines "$GAME_OUT" | grep -q -x -F "Tomato Points: 1" || e2e_fail "no \"Tomato Points: 1\" line"
last=$(wine_lines "$GAME_OUT" | sed -n 's/^Tomato Points: //p' | tail -n 1)
saved=$(wine_save_points "$WINE_SAVE_DIR/save.dat")
[ "$saved" = "$last" ] || e2e_fail "the save holds $saved points, the last line said $last"
[ -z "$(wine_lines "$GAME_ERR")" ] || e2e_fail "the game wrote on stderr: $(wine_lines "$GAME_ERR")"
e2e_log "closed: exit code 0, $saved points saved"

e2e_log "PASS"
