#!/usr/bin/env bash
# A save that fails shows in the window. The save folder is a small file
# system of its own (a tmpfs in a mount namespace of the test's own), filled
# to the last block while kids score: the point saves fail with their line
# on stderr, and the HUD shows one more line below "SAVE SLOT: 1", "NOT
# SAVED: disk full" in the points' colour, with nothing else on screen
# changed. Once the disk has room again the next save goes through, the line
# goes, and closing the window leaves the last point on disk (exit 0).
if [ -z "${PELTERWICK_E2E_OWN_MOUNTS:-}" ]; then
    export PELTERWICK_E2E_OWN_MOUNTS=1
    # Root gets a mount namespace; anyone else one inside a user namespace.
    if [ "$(id -u)" = 0 ]; then
        exec unshare --mount --propagation private bash "$0" "$@"
    fi
    exec unshare --user --map-root-user --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# The line below the slot's: x 15 on, y 81 to 103, in the points' colour.
NOT_SAVED_AREA=(15 81 300 22)
not_saved_pixels() { e2e_count "$1" "${NOT_SAVED_AREA[@]}" "$(e2e_is_rgb 210 55 85)"; }
line_shown() { [ "$(not_saved_pixels "$1")" -ge 20 ]; }
line_gone() { [ "$(not_saved_pixels "$1")" = 0 ]; }
e2e_new_home full
HOME_F=$NEW_HOME
SAVE=$(e2e_save_path "$HOME_F" 1)
FOLDER=$(dirname "$SAVE")
mkdir -p "$FOLDER"
mount -t tmpfs -o size=256k tmpfs "$FOLDER" || e2e_missing "no tmpfs could be mounted in a namespace of the test's own"
e2e_write_save "$HOME_F" 1 0 20 3
e2e_start_game "$HOME_F"
e2e_wait_window
line_gone "$SHOT" || e2e_fail "a NOT SAVED line before any save failed"
e2e_wait_exact_line "$GAME_OUT" "Save loaded! Points: 0, helpers: 20, speed upgrades: 3" 10 ||
    e2e_fail "the save did not load"
e2e_expect_stdout_line "Tomato Points: 1" 60

# Every block taken: the next point's save has nowhere to go.
dd if=/dev/zero of="$FOLDER/filler" bs=4k status=none 2>/dev/null || true
full_at=$(e2e_save_points "$SAVE")
e2e_log "the disk is full with $full_at points saved"
deadline=$((SECONDS + 60))
until grep -q "No space left on device\$" "$GAME_ERR"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no save failed on the full disk within 60 s"
    sleep 0.1
done
e2e_log "stderr: $(grep -m 1 "No space left on device" "$GAME_ERR")"
e2e_wait_shot not-saved 20 "the HUD shows no NOT SAVED line while the disk is full" line_shown
e2e_log "the HUD says the save failed ($(not_saved_pixels "$SHOT") pixels of its line)"
[ "$(e2e_save_points "$SAVE")" = "$full_at" ] || e2e_fail "the save changed on a full disk"
# The three lines above it as they were: the slot line's colour where it was.
[ "$(e2e_count "$SHOT" 15 58 150 22 "$(e2e_is_rgb 120 90 120)")" -gt 20 ] || e2e_fail "the SAVE SLOT line is gone"

# Room again: the next save goes through and the line goes.
rm -f "$FOLDER/filler"
deadline=$((SECONDS + 60))
until [ -n "$(e2e_save_points "$SAVE")" ] && [ "$(e2e_save_points "$SAVE")" -gt "$full_at" ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no save went through within 60 s of the disk having room"
    sleep 0.1
done
e2e_wait_shot saved-again 20 "the NOT SAVED line stays after a save that worked" line_gone
e2e_log "room again: $(e2e_save_points "$SAVE") points saved, the line gone"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
[ "$(e2e_save_points "$SAVE")" = "$last" ] || e2e_fail "the last save holds $(e2e_save_points "$SAVE") points, the last line $last"
e2e_log "PASS"
