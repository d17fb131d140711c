#!/usr/bin/env bash
# Save slots: SAVES opens the save panel, clicks on its background or beside
# it do nothing, a slot button loads that slot and closes the panel, NEW SAVE
# creates the first free slot with an empty save, and SAVE saves the slot in
# use; the files of the other slots are left alone.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

PANEL_FILL="$(e2e_is_rgb 255 247 250)"
# The save panel (300, 128, 360, 284) at 960 x 540.
panel_pixels() { e2e_count "$1" 300 128 360 284 "$PANEL_FILL"; }
panel_open() { [ "$(panel_pixels "$1")" -ge 20000 ]; }
# The panel closed and the HUD's slot line no longer as it was: panel_gone SHOT OLD_SUM
panel_gone() { [ "$(panel_pixels "$1")" -lt 500 ] && [ "$(hud_line_sum "$1" 58)" != "$2" ]; }
expect_panel_closed() {
    local n
    n=$(panel_pixels "$1")
    [ "$n" -lt 500 ] || e2e_fail "$2: the save panel is still open ($n panel pixels)"
}
# A checksum of the pixels of a HUD line, to tell whether its text changed.
hud_line_sum() { e2e_pixels "$1" 15 "$2" 200 22 | md5sum | cut -d' ' -f1; }

e2e_new_home slots
HOME_S=$NEW_HOME
e2e_write_save "$HOME_S" 1 5 0 0
e2e_write_save "$HOME_S" 2 7 0 2
SAVE1=$(e2e_save_path "$HOME_S" 1)
SAVE2=$(e2e_save_path "$HOME_S" 2)
SAVE3=$(e2e_save_path "$HOME_S" 3)

e2e_start_game "$HOME_S"
e2e_wait_window
e2e_expect_stdout_line "Save loaded! Points: 5, helpers: 0, speed upgrades: 0" 10
expect_panel_closed "$SHOT" "at start"
slot_line_1=$(hud_line_sum "$SHOT" 58)

# SAVES at (640, 12, 100, 44).
e2e_click_button saves
e2e_wait_shot panel-open 10 "the save panel did not open after a click on SAVES" panel_open
e2e_expect_pixel "$SHOT" 300 270 "240,125,155" "save panel outline, left edge"
e2e_expect_pixel "$SHOT" 480 128 "240,125,155" "save panel outline, top edge"
# Slot buttons 100 x 40 at (320 + 108 col, 178 + 48 row), NEW SAVE below.
for p in "320 178" "428 178" "536 178" "320 226" "536 274" "320 333"; do
    read -r x y <<<"$p"
    e2e_expect_pixel "$SHOT" $((x + 3)) $((y + 3)) "255,224,235" "slot button fill at ($x, $y)"
    e2e_expect_pixel "$SHOT" "$x" $((y + 20)) "240,125,155" "slot button outline at ($x, $y)"
done
e2e_expect_pixel "$SHOT" 424 198 "255,247,250" "panel between slots 1 and 2"

# The panel's background and a point beside the panel do nothing: no line,
# no tomato, and the panel stays open, so that the click on slot 2 after
# them (taken in order) still selects it.
e2e_click 620 395
e2e_click 150 110

# Slot 2 loads its save and closes the panel.
e2e_click_button slot2
e2e_expect_stdout_line "Selected save slot 2!" 5
e2e_expect_stdout_line "Save loaded! Points: 7, helpers: 0, speed upgrades: 2" 1
[ "$(head -n 1 "$GAME_OUT")" = "Save loaded! Points: 5, helpers: 0, speed upgrades: 0" ] &&
    [ "$(sed -n 2p "$GAME_OUT")" = "Save loaded! Points: 7, helpers: 0, speed upgrades: 2" ] ||
    e2e_fail "the clicks on the panel's background and beside it printed: $(cat "$GAME_OUT")"
e2e_wait_shot slot-2 10 "the panel did not close, or the HUD line \"SAVE SLOT: \" did not change, after selecting slot 2" \
    panel_gone "$slot_line_1"
slot_line_2=$(hud_line_sum "$SHOT" 58)
n=$(e2e_count "$SHOT" 110 85 81 50 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "the click at (150, 110) with the panel open threw a tomato ($n pixels)"

# NEW SAVE: slots 1 and 2 have files, so slot 3 is created with an empty save.
e2e_click_button saves
e2e_click_button new_save
e2e_expect_stdout_line "Created new save in slot 3!" 5
e2e_expect_file "$SAVE3" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_wait_shot slot-3 10 "the panel did not close, or the HUD line \"SAVE SLOT: \" did not change, after NEW SAVE" \
    panel_gone "$slot_line_2"

# SAVE at (530, 12, 100, 44) saves the slot in use.
e2e_click_button save
e2e_expect_stdout_line "Saved slot 3!" 5

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
expected_out="Save loaded! Points: 5, helpers: 0, speed upgrades: 0
Save loaded! Points: 7, helpers: 0, speed upgrades: 2
Selected save slot 2!
Created new save in slot 3!
Saved slot 3!"
[ "$(cat "$GAME_OUT")" = "$expected_out" ] || e2e_fail "stdout of the run is not as expected:
$(cat "$GAME_OUT")"
# Slot 3 was in use at the end; slots 1 and 2 were never written.
e2e_expect_file "$SAVE3" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_expect_file "$SAVE1" $'PELTERWICK_SAVE_1\n5\n0\n0\n'
e2e_expect_file "$SAVE2" $'PELTERWICK_SAVE_1\n7\n0\n2\n'
files=$(cd "$HOME_S/.config/Pelterwick" && LC_ALL=C ls -A | tr '\n' ' ')
[ "$files" = "save-slot-2.dat save-slot-3.dat save.dat " ] || e2e_fail "the save folder holds: $files"

e2e_log "PASS"
