#!/usr/bin/env bash
# The zip's game under Wine, minimised as its minimise button does: it
# draws nothing but plays on (its kids keep scoring, every point printed
# and saved); restored, it shows a whole frame at once. Its passes then come
# further apart, which must not stop the game nor keep it from waking.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

# The last "Tomato Points: " total printed so far (0 when none).
last_points() {
    local last
    last=$(wine_lines "$GAME_OUT" | sed -n 's/^Tomato Points: //p' | tail -n 1)
    printf '%s\n' "${last:-0}"
}
# Waits until the points printed reach at least $1; fails after $2 s.
await_points() { # points timeout what
    local deadline=$((SECONDS + $2))
    until [ "$(last_points)" -ge "$1" ]; do
        e2e_alive "$GAME_PID" || e2e_fail "the game ended while $3"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no \"Tomato Points: $1\" line within $2 s while $3"
        sleep 0.05
    done
}
# The window's state as Windows sees it, once it is that; fails after 10 s.
await_state() { # minimised|shown
    local deadline=$((SECONDS + 10)) state
    while state=$(wine "$WINE_WINDOW" state 2>/dev/null | tr -d '\r'); [ "$state" != "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the game's window is ${state:-gone}, not $1, after 10 s"
        sleep 0.1
    done
}
# A whole frame: the white band above Bob, the HUD's pink points line, SHOP.
whole_frame() {
    local n
    n=$(e2e_count "$1" 15 12 185 20 'r > g + 60 && r > b + 40')
    e2e_number "$n"
    [ "$n" -gt 30 ] && e2e_pixel_is "$1" 480 110 "255,255,255" && e2e_pixel_is "$1" 813 15 "255,224,235"
}

# Ten kids at full speed: a point every few tens of milliseconds.
wine_write_save 0 10 6
wine_start_game
wine_wait_window
await_points 1 20 "the kids played"

wine "$WINE_WINDOW" minimise || e2e_fail "no game window to minimise"
await_state minimised
before=$(last_points)
await_points $((before + 20)) 15 "minimised"
e2e_log "points while minimised: $before, then $(last_points)"
saved=$(wine_save_points "$WINE_SAVE_DIR/save.dat")
[ -n "$saved" ] && [ "$saved" -ge "$before" ] || e2e_fail "the save holds ${saved:-nothing} while $before points were printed"

wine "$WINE_WINDOW" restore || e2e_fail "no game window to restore"
await_state shown
wine_wait_window 10
deadline=$((SECONDS + 10))
until wine_shot shown-again && whole_frame "$SHOT"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no whole frame within 10 s of the restore"
    sleep 0.1
done
e2e_log "restored: a whole frame shows"

wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 30
[ "$GAME_RC" -eq 0 ] || e2e_fail "closing the window ended the game with $GAME_RC, not 0"
[ "$(wine_save_points "$WINE_SAVE_DIR/save.dat")" = "$(last_points)" ] ||
    e2e_fail "the save holds $(wine_save_points "$WINE_SAVE_DIR/save.dat") points, the last line said $(last_points)"
[ -z "$(wine_lines "$GAME_ERR")" ] || e2e_fail "the game wrote on stderr: $(wine_lines "$GAME_ERR")"
e2e_log "PASS"
