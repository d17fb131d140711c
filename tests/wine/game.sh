#!/usr/bin/env bash
# The zip's game under Wine, as a player plays it: started from another
# folder, its window's client area is 960 x 540; SHOP and SAVES open their
# panels; a click that hits Bob scores, with its console line and the save
# in the Wine user's profile (CR LF line ends); closing the window ends the
# game with exit code 0 and the last point saved; a second copy on the same
# profile says "Pelterwick is already running.", shows its box and no game
# window, touches no save and ends with 1 once the box is closed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

PANEL_FILL="$(e2e_is_rgb 255 247 250)"
# The shop panel (305, 155, 350, 245) and the save panel (300, 128, 360, 284)
# at 960 x 540: their fill shows well over 20000 pixels of each.
shop_open() { [ "$(e2e_count "$1" 305 155 350 245 "$PANEL_FILL")" -ge 20000 ]; }
saves_open() { [ "$(e2e_count "$1" 300 128 360 284 "$PANEL_FILL")" -ge 20000 ]; }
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
not() { ! "$@"; }

wine_start_game
wine_wait_window
[ "${WINE_CLIENT_W}x${WINE_CLIENT_H}" = 960x540 ] ||
    e2e_fail "the client area is ${WINE_CLIENT_W}x${WINE_CLIENT_H}, not 960x540"
[ -f "$WINE_SAVE_DIR/pelterwick.lock" ] || e2e_fail "no lock file in $WINE_SAVE_DIR"
# The drawing device, asked by the game's own executable started anew, is
# remembered in the local application data folder.
record=$WINE_PROFILE/AppData/Local/Pelterwick/drawing-device
deadline=$((SECONDS + 10))
until grep -q '^renderer=.' "$record" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no drawing-device record at $record"
    sleep 0.1
done
e2e_log "the drawing device remembered: $(grep -E '^(renderer|device)=' "$record" | tr '\n' ' ')"

# SHOP at (810, 12, 135, 44), SAVES at (640, 12, 100, 44); each toggles.
wine_click 877 34
wait_shot shop-open 10 "the shop did not open after a click on SHOP" shop_open
wine_click 877 34
wait_shot shop-closed 10 "the shop did not close after a click on CLOSE SHOP" not shop_open
wine_click 690 34
wait_shot saves-open 10 "the save panel did not open after a click on SAVES" saves_open
wine_click 690 34
wait_shot saves-closed 10 "the save panel did not close after a second click" not saves_open
e2e_log "SHOP and SAVES open and close their panels"

# Bob's body crosses (636, 340) on every walk across (see
# tests/e2e/throwing.sh): clicks there every 0.1 s until a point is saved.
deadline=$((SECONDS + 20))
clicks=0
while [ -z "$(wine_save_points "$WINE_SAVE_DIR/save.dat")" ] ||
    [ "$(wine_save_points "$WINE_SAVE_DIR/save.dat")" -lt 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no point saved after $clicks clicks at (636, 340)"
    e2e_alive "$GAME_PID" || e2e_fail "the game ended while throwing"
    if [ "$clicks" -lt 100 ]; then
        wine_click 636 340
        clicks=$((clicks + 1))
    fi
    sleep 0.1
done
e2e_log "a point saved after $clicks clicks: $(wine_save_points "$WINE_SAVE_DIR/save.dat")"

# A second copy: its line and a box, no window of its own, and nothing in
# the save folder but the game's own files.
first_pid=$GAME_PID
first_out=$GAME_OUT
first_err=$GAME_ERR
wine_start_game
second_pid=$GAME_PID
e2e_wait_exact_line "$GAME_ERR" "Pelterwick is already running."$'\r' 60 ||
    e2e_wait_exact_line "$GAME_ERR" "Pelterwick is already running." 1 ||
    e2e_fail "the second copy did not say \"Pelterwick is already running.\""
deadline=$((SECONDS + 30))
until wine "$WINE_WINDOW" dismiss; do
    e2e_alive "$second_pid" || e2e_fail "the second copy ended without its message box"
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the second copy showed no message box within 30 s"
    sleep 0.1
done
wine_wait_exit 30
[ "$GAME_RC" -eq 1 ] || e2e_fail "the second copy ended with $GAME_RC, not 1"
[ -z "$(wine_lines "$GAME_OUT")" ] || e2e_fail "the second copy printed on stdout: $(wine_lines "$GAME_OUT")"
[ "$(wine_lines "$GAME_ERR")" = "Pelterwick is already running." ] ||
    e2e_fail "the second copy's stderr: $(wine_lines "$GAME_ERR")"
extra=$(cd "$WINE_SAVE_DIR" && ls -A | grep -v -x -e pelterwick.lock -e save.dat -e save.dat.tmp || true)
[ -z "$extra" ] || e2e_fail "the save folder holds more than the game's files: $extra"
e2e_log "a second copy was refused with its line and box, exit code 1"

# Closing the window as its close button does: exit code 0, the last point saved.
GAME_PID=$first_pid
GAME_OUT=$first_out
GAME_ERR=$first_err
wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 30
[ "$GAME_RC" -eq 0 ] || e2e_fail "closing the window ended the game with $GAME_RC, not 0"
last=$(wine_lines "$GAME_OUT" | sed -n 's/^Tomato Points: //p' | tail -n 1)
[ -n "$last" ] || e2e_fail "no \"Tomato Points: \" line on stdout"
wine_lines "$GAME_OUT" | grep -q -x -F "Tomato Points: 1" || e2e_fail "no \"Tomato Points: 1\" line"
saved=$(wine_save_points "$WINE_SAVE_DIR/save.dat")
[ "$saved" = "$last" ] || e2e_fail "the save holds $saved points, the last line said $last"
head -c 19 "$WINE_SAVE_DIR/save.dat" | od -c | grep -q '1  \\r  \\n' || e2e_fail "the save's line ends are not CR LF"
[ -z "$(wine_lines "$GAME_ERR")" ] || e2e_fail "the game wrote on stderr: $(wine_lines "$GAME_ERR")"
[ ! -e "$WINE_SAVE_DIR/save.dat.tmp" ] || e2e_fail "a temporary file was left"
e2e_log "closed: exit code 0, $saved points saved in $WINE_SAVE_DIR/save.dat"
