#!/usr/bin/env bash
# The shop: SHOP opens the panel, HIRE KID buys the first kid for 25 points
# (its line, the save written at once, the kid standing at x 35), a second
# HIRE KID and the unaffordable offers do nothing, clicks on the open shop
# throw no tomato, and CLOSE SHOP closes the panel again. With 100 kids and
# 100 upgrades, what a save loads back at most, MORE KIDS and SPEED UP are
# disabled and sell nothing, however many points there are.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

PANEL_FILL="$(e2e_is_rgb 255 247 250)"
# The shop panel (305, 155, 350, 245) at 960 x 540: its fill shows around the
# title and the buttons, well over 20000 pixels of it.
shop_open() {
    local n
    n=$(e2e_count "$1" 305 155 350 245 "$PANEL_FILL")
    e2e_number "$n"
    [ "$n" -ge 20000 ]
}
shop_closed() { ! shop_open "$1"; }

kid_at_35() { e2e_kid_at "$1" 35; }
nothing_at_35() { [ "$(e2e_count "$1" 20 470 31 70 "$E2E_NOT_WHITE")" -eq 0 ]; }

e2e_play shop 25 0 0
SAVE_S=$PLAY_SAVE
shop_open "$SHOT" && e2e_fail "the shop panel shows before SHOP was clicked"
nothing_at_35 "$SHOT" || e2e_fail "something stands at x 35 before any kid was hired"

# SHOP at (810, 12, 135, 44).
e2e_click_button shop
e2e_wait_shot shop-open 10 "the shop panel (255,247,250) did not open after a click on SHOP" shop_open
e2e_expect_pixel "$SHOT" 305 250 "240,125,155" "shop panel outline, left edge"
e2e_expect_pixel "$SHOT" 480 155 "240,125,155" "shop panel outline, top edge"
# With 25 points and no kid, HIRE KID (330, 208, 300, 38) is enabled (pink
# fill); MORE KIDS and SPEED UP need a kid first and are disabled (grey).
e2e_expect_pixel "$SHOT" 333 211 "255,224,235" "HIRE KID enabled fill"
e2e_expect_pixel "$SHOT" 333 257 "225,225,230" "MORE KIDS disabled fill"
e2e_expect_pixel "$SHOT" 333 303 "225,225,230" "SPEED UP disabled fill"

# While the shop is open, a click on its background and one away from it
# throw nothing; MORE KIDS and SPEED UP do nothing without a kid.
e2e_click 480 385
e2e_click 150 110
e2e_click_button more_kids
e2e_click_button speed_up
# HIRE KID.
e2e_click_button hire_kid
e2e_expect_stdout_line "You hired your first kid!" 5
# The purchase is saved before its line is written: 0 points, 1 kid.
e2e_expect_file "$SAVE_S" $'PELTERWICK_SAVE_1\n0\n1\n0\n'
lines=$(grep -c -v -e '^Save loaded! ' "$GAME_OUT")
[ "$lines" -eq 1 ] || e2e_fail "stdout has more than the hire line: $(grep -v '^Save loaded! ' "$GAME_OUT")"

# The kid stands at x 35 on the bottom edge; its own tomatoes (from 1 s
# after the hire on) may cover it for a moment, so one of a few screenshots
# must show it.
e2e_wait_shot kid 10 "no kid figure at x 35 after hiring the first kid" kid_at_35
e2e_log "the kid stands at x 35 in $(basename "$SHOT")"
# The shop stays open after a purchase, and HIRE KID is disabled now.
shop_open "$SHOT" || e2e_fail "the shop closed after the purchase"
e2e_expect_pixel "$SHOT" 333 211 "225,225,230" "HIRE KID disabled fill after the first kid"

# A second HIRE KID buys nothing; CLOSE SHOP (the same button as SHOP)
# closes the panel. The game takes clicks in order, so once the panel shows
# closed the second HIRE KID has been handled.
e2e_click_button hire_kid
e2e_click_button shop
e2e_wait_shot shop-closed 10 "the shop panel is still open after a click on CLOSE SHOP" shop_closed
[ "$(e2e_count_lines "You hired your first kid!")" -eq 1 ] || e2e_fail "HIRE KID sold a second first kid"
grep -q -F "Helper hired!" "$GAME_OUT" && e2e_fail "HIRE KID sold another kid"
n=$(e2e_count "$SHOT" 110 85 81 50 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "the click at (150, 110) while the shop was open threw a tomato ($n pixels)"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
# The final save holds the last total printed (the kid's points) and the kid.
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$SAVE_S" "PELTERWICK_SAVE_1"$'\n'"${last:-0}"$'\n1\n0\n'

# --- At the most a save keeps: 100 kids and 100 upgrades --------------------
e2e_play full 1000000 100 100
SAVE_F=$PLAY_SAVE
e2e_click_button shop
e2e_wait_shot shop-full 10 "the shop did not open with 100 kids" shop_open
e2e_expect_pixel "$SHOT" 333 257 "225,225,230" "MORE KIDS disabled fill at 100 kids"
e2e_expect_pixel "$SHOT" 333 303 "225,225,230" "SPEED UP disabled fill at 100 upgrades"
e2e_click_button more_kids
e2e_click_button speed_up
e2e_click_button shop
e2e_wait_shot shop-full-closed 10 "the shop did not close with 100 kids" shop_closed
grep -q -E "Helper hired!|Throwing speed upgraded!" "$GAME_OUT" && e2e_fail "the shop sold past what a save keeps"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
[ "$(sed -n 3,4p "$SAVE_F" | tr '\n' ' ')" = "100 100 " ] ||
    e2e_fail "the save no longer holds 100 kids and 100 upgrades: $(tr '\n' ' ' <"$SAVE_F")"

e2e_log "PASS"
