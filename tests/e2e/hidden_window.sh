#!/usr/bin/env bash
# A hidden window: unmapped (what a desktop does to a minimised window), the
# game draws nothing but plays on: its kids keep scoring, every point is
# printed and saved; mapped again, it shows its frame at once, with the
# points earned meanwhile.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# Last "Tomato Points: " total printed so far (0 when none).
last_points() {
    local last
    last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
    printf '%s\n' "${last:-0}"
}

# Ten kids at full speed: a point every few tens of milliseconds.
e2e_play hidden 0 10 6
SAVE_H=$PLAY_SAVE
e2e_expect_stdout_line "Tomato Points: 1" 10

xdotool windowunmap "$WID" || e2e_fail "xdotool could not unmap window $WID"
deadline=$((SECONDS + 10))
while [ -n "$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null)" ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the window is still visible 10 s after windowunmap"
    sleep 0.05
done
# Hidden, the kids go on scoring: 20 points more come in.
before=$(last_points)
e2e_expect_stdout_line "Tomato Points: $((before + 20))" 15
e2e_log "points while hidden: $before, then $((before + 20))"
[ -z "$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null)" ] ||
    e2e_fail "the window showed again by itself while the kids scored"
# Every point is saved as it comes: the save holds a recent total.
saved=$(sed -n 2p "$SAVE_H")
[ "$saved" -ge "$before" ] 2>/dev/null || e2e_fail "the save holds $saved points while $before were printed before"

# A whole frame: the white band above Bob, the pink points line of the HUD,
# the SHOP button.
whole_frame() {
    local n
    n=$(e2e_count "$1" 15 12 185 20 'r > g + 60 && r > b + 40')
    e2e_number "$n"
    [ "$n" -gt 30 ] && e2e_pixel_is "$1" 480 110 "255,255,255" && e2e_pixel_is "$1" 813 15 "255,224,235"
}
xdotool windowmap "$WID" || e2e_fail "xdotool could not map window $WID"
e2e_wait_shot shown-again 10 "no whole frame (background, HUD, SHOP) once the window came back" whole_frame
# Kids stand at their stations again (or are hidden for a moment by their own tomatoes).
e2e_wait_shot shown-again-kid 10 "no kid at x 35 once the window came back" e2e_kid_at 35

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$SAVE_H" "PELTERWICK_SAVE_1"$'\n'"$(last_points)"$'\n10\n6\n'

e2e_log "PASS"
