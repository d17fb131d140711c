#!/usr/bin/env bash
# Both panels open: the shop opened first, then the save panel. The save
# panel, which takes every click below the top buttons, is drawn over the
# shop, and a click where the shop's HIRE KID lies selects the save slot
# shown there (slot 5) and buys nothing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

OUTLINE="240,125,155"
BUTTON_FILL="255,224,235"
DISABLED_FILL="225,225,230"

e2e_new_home panels
HOME_P=$NEW_HOME
e2e_write_save "$HOME_P" 1 25 0 0
e2e_write_save "$HOME_P" 5 7 0 0
e2e_start_game "$HOME_P"
e2e_wait_window
e2e_expect_stdout_line "Save loaded! Points: 25, helpers: 0, speed upgrades: 0" 10

# SHOP (810, 12, 135, 44), then SAVES (640, 12, 100, 44).
e2e_click_button shop
e2e_wait_shot shop-only 10 "HIRE KID's left edge (330, 237) is not drawn after a click on SHOP" \
    e2e_pixel_is 330 237 "$OUTLINE"
e2e_click_button saves
e2e_wait_shot both-open 10 "the save panel did not open over the shop" e2e_pixel_is 300 300 "$OUTLINE"
# The save panel (300, 128, 360, 284) covers the shop (305, 155, 350, 245):
# slot 4 (320, 226, 100, 40) hides HIRE KID's left edge at x 330, slot 5
# (428, 226, 100, 40) shows its own left edge across HIRE KID, and the
# shop's left edge at x 305 lies under the save panel's fill.
e2e_expect_pixel "$SHOT" 330 237 "$BUTTON_FILL" "slot 4 over HIRE KID's left edge"
e2e_expect_pixel "$SHOT" 428 237 "$OUTLINE" "slot 5's left edge over HIRE KID"
e2e_expect_pixel "$SHOT" 305 300 "255,247,250" "the save panel over the shop's left edge"
e2e_expect_pixel "$SHOT" 300 300 "$OUTLINE" "the save panel's own left edge"

# The middle of HIRE KID is in slot 5: the click selects that slot.
e2e_click_button hire_kid
e2e_expect_stdout_line "Selected save slot 5!" 5
grep -q -F "hired" "$GAME_OUT" && e2e_fail "the click bought a kid: $(grep -F hired "$GAME_OUT")"
# The save panel closed; the shop shows again, its HIRE KID disabled with
# slot 5's 7 points.
e2e_wait_shot after-select 10 "HIRE KID's left edge does not show once the save panel closed" \
    e2e_pixel_is 330 237 "$OUTLINE"
e2e_expect_pixel "$SHOT" 333 211 "$DISABLED_FILL" "HIRE KID disabled with 7 points"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$(e2e_save_path "$HOME_P" 1)" $'PELTERWICK_SAVE_1\n25\n0\n0\n'
e2e_expect_file "$(e2e_save_path "$HOME_P" 5)" $'PELTERWICK_SAVE_1\n7\n0\n0\n'

e2e_log "PASS"
