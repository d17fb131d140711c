#!/usr/bin/env bash
# The game on a display at another scale: X11 with Xft.dpi set in the X
# server's resource database, as GNOME and KDE set it (120 is 125%, 144 is
# 150%, 192 is 200%). The window opens at 960 x 540 logical pixels, 960s x 540s device
# pixels; its text is rendered at the device's resolution, its strokes s
# times as thick as at 100% (measured against a run at 96 dpi on the same
# server); a click at a button's logical position times s toggles its
# panel; and a throw at Bob's drawn position scores. With
# SDL_RENDER_DRIVER=opengl the window, the text and the click are the same.
#
#   bash display_scale.sh GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS DPI
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
DPI=${5:?usage: display_scale.sh GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS DPI}
E2E_NAME="$E2E_NAME-$DPI"
# Room for a 1920 x 1080 window: parts of a window off the screen have no
# pixels to take a screenshot of.
E2E_SCREEN_W=2400
E2E_SCREEN_H=1400
e2e_setup "$@"

PANEL_FILL="$(e2e_is_rgb 255 247 250)"

shop_open() {
    local n
    n=$(e2e_count "$1" "$(e2e_px 305)" "$(e2e_px 155)" "$(e2e_px 350)" "$(e2e_px 245)" "$PANEL_FILL")
    e2e_number "$n"
    # Well over 20000 logical pixels of the fill show around the offers.
    [ "$n" -ge $((20000 * E2E_SCALE_PCT * E2E_SCALE_PCT / 10000)) ]
}
shop_closed() { ! shop_open "$1"; }

# --- At 100%: the stroke to compare with ------------------------------------
e2e_set_dpi 96
e2e_play at100 0 0 0
size=$(e2e_window_size)
[ "$size" = "960x540" ] || e2e_fail "at 96 dpi the window is $size, expected 960x540"
e2e_shot hud-100
stroke100=$(e2e_text_stroke "$SHOT")
e2e_log "at 100% the T's bar is $stroke100 px thick"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0

# --- At the display's scale ---------------------------------------------------
e2e_set_dpi "$DPI"
e2e_play scaled 0 0 0
size=$(e2e_window_size)
expected="$(e2e_px 960)x$(e2e_px 540)"
[ "$size" = "$expected" ] || e2e_fail "at $DPI dpi the window is $size, expected $expected"
e2e_log "the window is $size"
e2e_shot "hud-$E2E_SCALE_PCT"
FRAME=$SHOT
stroke=$(e2e_text_stroke "$FRAME")
e2e_log "at $E2E_SCALE_PCT% the T's bar is $stroke px thick"
awk -v a="$stroke100" -v b="$stroke" -v s="$E2E_SCALE_PCT" 'BEGIN {
        r = b / a; want = s / 100
        printf "-- stroke ratio %.2f, expected %.2f\n", r, want
        exit !(a > 0.5 && r > want * 0.88 && r < want * 1.12) }' ||
    e2e_fail "the text stroke is $stroke px at $E2E_SCALE_PCT% against $stroke100 px at 100%"

# The top buttons at their logical places: SAVE (530, 12, 100, 44), its
# outline on the left edge and its fill inside, white just left of it.
e2e_expect_pixel "$FRAME" "$(e2e_px 530)" "$(e2e_px 34)" "240,125,155" "SAVE's outline, left edge"
e2e_expect_pixel "$FRAME" "$(e2e_px 535)" "$(e2e_px 17)" "255,224,235" "SAVE's fill"
e2e_expect_pixel "$FRAME" $(($(e2e_px 530) - 1)) "$(e2e_px 34)" "255,255,255" "just left of SAVE"

# SHOP at (810, 12, 135, 44): a click at its logical centre times the scale.
e2e_click "$(e2e_px 877)" "$(e2e_px 34)"
e2e_wait_shot "shop-open-$E2E_SCALE_PCT" 10 "the shop did not open after a click on SHOP at $E2E_SCALE_PCT%" shop_open
e2e_click "$(e2e_px 877)" "$(e2e_px 34)"
e2e_wait_shot "shop-closed-$E2E_SCALE_PCT" 10 "the shop did not close after a second click on SHOP" shop_closed

# Bob's body: the point (636, 340) lies on it twice on his first walk and
# on every later one (see throwing.sh); clicked every 0.1 s at that logical
# point times the scale until the first point comes in.
deadline=$((SECONDS + 15))
clicks=0
while ! grep -q -x -F "Tomato Points: 1" "$GAME_OUT"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no \"Tomato Points: 1\" after $clicks clicks on Bob's path"
    e2e_alive "$GAME_PID" || e2e_fail "the game ended while throwing"
    if [ "$clicks" -lt 80 ]; then
        e2e_click "$(e2e_px 636)" "$(e2e_px 340)"
        clicks=$((clicks + 1))
    fi
    sleep 0.1
done
e2e_log "\"Tomato Points: 1\" after $clicks clicks"
e2e_shot "after-throws-$E2E_SCALE_PCT"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
# The save does not depend on the scale: the points printed last.
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$PLAY_SAVE" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n0\n0\n'

# --- The same with OpenGL ----------------------------------------------------
# OpenGL takes the scaled coordinates as they are; the text still lands on
# whole device pixels, its stroke as thick as the software renderer's.
E2E_RUN_AS=(env SDL_RENDER_DRIVER=opengl)
e2e_play opengl 0 0 0
E2E_RUN_AS=()
size=$(e2e_window_size)
[ "$size" = "$expected" ] || e2e_fail "with opengl at $DPI dpi the window is $size, expected $expected"
e2e_shot "hud-$E2E_SCALE_PCT-opengl"
stroke_gl=$(e2e_text_stroke "$SHOT")
e2e_log "with opengl at $E2E_SCALE_PCT% the T's bar is $stroke_gl px thick"
awk -v a="$stroke" -v b="$stroke_gl" 'BEGIN { exit !(b > a * 0.95 && b < a * 1.05) }' ||
    e2e_fail "with opengl the text stroke is $stroke_gl px, with the software renderer $stroke px"
e2e_click "$(e2e_px 877)" "$(e2e_px 34)"
e2e_wait_shot "shop-open-$E2E_SCALE_PCT-opengl" 10 "with opengl the shop did not open after a click on SHOP" shop_open
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0

e2e_log "PASS"
