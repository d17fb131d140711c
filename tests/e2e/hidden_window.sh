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

e2e_new_home hidden
HOME_H=$NEW_HOME
SAVE_H=$(e2e_save_path "$HOME_H" 1)
# Ten kids at full speed: a point every few tens of milliseconds.
e2e_write_save "$HOME_H" 1 0 10 6
e2e_start_game "$HOME_H"
e2e_wait_window
e2e_expect_stdout_line "Tomato Points: 1" 10

xdotool windowunmap "$WID" || e2e_fail "xdotool could not unmap window $WID"
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null)" ] ||
    e2e_fail "the window is still visible after windowunmap"
before=$(last_points)
sleep 3
after=$(last_points)
e2e_log "points while hidden: $before, then $after three seconds later"
[ "$after" -ge $((before + 20)) ] || e2e_fail "hidden, the kids scored only $((after - before)) points in 3 s"
e2e_alive "$GAME_PID" || e2e_fail "the game ended while its window was hidden"
# Every point is saved as it comes: the save holds a recent total.
saved=$(sed -n 2p "$SAVE_H")
[ "$saved" -ge "$before" ] 2>/dev/null || e2e_fail "the save holds $saved points while $before were printed before"

xdotool windowmap "$WID" || e2e_fail "xdotool could not map window $WID"
sleep 0.5
e2e_shot shown-again
# A whole frame: the white band above Bob, the pink points line of the HUD,
# the SHOP button.
e2e_expect_pixel "$SHOT" 480 110 "255,255,255" "background above Bob"
n=$(e2e_count "$SHOT" 15 12 185 20 'r > g + 60 && r > b + 40')
e2e_number "$n"
[ "$n" -gt 30 ] || e2e_fail "the HUD's points line is not drawn after the window came back ($n pixels)"
e2e_expect_pixel "$SHOT" 813 15 "255,224,235" "SHOP button fill"
# Kids stand at their stations again (or are hidden for a moment by their own tomatoes).
seen=0
for attempt in 1 2 3 4 5; do
    e2e_kid_at "$SHOT" 35 && { seen=1; break; }
    sleep 0.2
    e2e_shot "shown-again-$attempt"
done
[ "$seen" -eq 1 ] || e2e_fail "no kid at x 35 once the window came back"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$SAVE_H" "PELTERWICK_SAVE_1"$'\n'"$(last_points)"$'\n10\n6\n'

e2e_log "PASS"
