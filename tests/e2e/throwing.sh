#!/usr/bin/env bash
# Throwing: a left click on Bob's body scores "Tomato Points: N" lines counted
# up from 1 and saved; clicks above Bob, or inside his picture's rectangle but
# off his figure, score nothing and their splats stay where they landed; right
# clicks throw nothing and press no button.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

e2e_new_home throwing
HOME_T=$NEW_HOME
e2e_start_game "$HOME_T"
e2e_wait_window

# --- Hitting Bob -------------------------------------------------------------
# Bob walks, so a single click at a computed point would depend on how long
# the start-up took. For the first 2.5 s of the frame loop his path is fixed,
# though: bobX starts at 100 and goes right at 350 px/s until the right bound
# 422.4 (about 0.92 s), then turns and walks left. His body spans
# bobX + 285.6 .. bobX + 386.4 horizontally and y 284.4 .. 394.0 at 960 x 540.
# The point (636, 340) is therefore on his body whenever bobX is within
# 249.6 .. 350.4, which happens once on his way right and once on his way
# back (each time for about 0.29 s), and again on his later walks across
# (he crosses the whole range in 1.6 s). Clicking there every 0.1 s from the
# first frame on until the first point comes in puts several clicks inside
# those stretches, however long the start-up took; the clicks while Bob is
# elsewhere are plain misses.
HIT_X=636
HIT_Y=340
deadline=$((SECONDS + 12))
clicks=0
while ! grep -q -x -F "Tomato Points: 1" "$GAME_OUT"; do
    [ "$SECONDS" -lt "$deadline" ] ||
        e2e_fail "no \"Tomato Points: 1\" after $clicks clicks at ($HIT_X, $HIT_Y) across Bob's path"
    e2e_alive "$GAME_PID" || e2e_fail "the game ended while throwing"
    if [ "$clicks" -lt 60 ]; then
        e2e_click "$HIT_X" "$HIT_Y"
        clicks=$((clicks + 1))
    fi
    sleep 0.1
done
e2e_log "\"Tomato Points: 1\" after $clicks clicks"

# Let every tomato of those clicks land and score: wait until no new point
# has come in for 4 s.
deadline=$((SECONDS + 30))
count=$(e2e_count_lines "Tomato Points: ")
quiet_since=$SECONDS
while [ $((SECONDS - quiet_since)) -lt 4 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "points keep coming in 30 s after the last click"
    sleep 0.2
    now_count=$(e2e_count_lines "Tomato Points: ")
    if [ "$now_count" -ne "$count" ]; then
        count=$now_count
        quiet_since=$SECONDS
    fi
done
# The lines count up by one from 1, and nothing else is printed.
expected=$(seq 1 "$count" | sed 's/^/Tomato Points: /')
[ "$(cat "$GAME_OUT")" = "$expected" ] ||
    e2e_fail "stdout is not \"Tomato Points: 1\" .. \"Tomato Points: $count\": $(head -n 20 "$GAME_OUT")"
[ "$count" -le "$clicks" ] || e2e_fail "$count points from only $clicks clicks"
e2e_log "$count points from $clicks clicks"
# Every scoring frame saves.
e2e_expect_file "$(e2e_save_path "$HOME_T" 1)" "PELTERWICK_SAVE_1"$'\n'"$count"$'\n0\n0\n'

# --- Misses and right clicks --------------------------------------------------
e2e_shot before-misses
BEFORE=$SHOT
# Above Bob: his picture's rectangle starts at y 137.
e2e_click 300 100
# Inside his rectangle, whatever bobX (-134.4 .. 422.4), but above his head:
# x 500 lies within bobX .. bobX + 672 and y 160 is 0.06 of his height below
# its top, while his head reaches up to 0.23 - 0.045 * 672 / 378 = 0.15.
e2e_click 500 160
# Right clicks: on an empty spot above Bob, on Bob's body and on SHOP.
e2e_click 800 110 3
e2e_click "$HIT_X" "$HIT_Y" 3
e2e_click_button shop 3
# The miss has settled once two screenshots 0.3 s apart, longer than any
# frame of the splat animation, show the same splat around its spot.
LAST_SUM=""
miss_settled() {
    local sum
    sum=$(e2e_pixels "$1" 240 64 121 73 | md5sum)
    [ "$sum" = "$LAST_SUM" ] && [ "$(e2e_count "$1" 280 80 41 41 "$E2E_NOT_WHITE")" -ge 200 ] && return 0
    LAST_SUM=$sum
    sleep 0.25
    return 1
}
e2e_wait_shot after-misses 15 "the miss at (300, 100) did not settle into a splat around it" miss_settled
AFTER=$SHOT
[ "$(e2e_count_lines "Tomato Points: ")" -eq "$count" ] ||
    e2e_fail "a miss or a right click scored: $(tail -n 3 "$GAME_OUT")"

# The splat of the miss above Bob stays where it landed, centred on the click.
n=$(e2e_count "$BEFORE" 280 80 41 41 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "the spot of the miss at (300, 100) was not white before the click"
n=$(e2e_count "$AFTER" 280 80 41 41 "$E2E_NOT_WHITE")
[ "$n" -ge 200 ] || e2e_fail "once settled, only $n of 1681 pixels around the miss at (300, 100) show its splat"
# Its centre of mass, within a window symmetric about the click point that
# stays clear of the HUD text and of Bob's rectangle.
extent=$(e2e_pixels "$AFTER" 240 64 121 73 |
    awk '$3 < 245 || $4 < 245 || $5 < 245 { sx += $1; sy += $2; n++ } END { if (n) printf "%d %d", sx / n, sy / n }')
read -r cx cy <<<"$extent"
[ "${cx:-0}" -ge 285 ] && [ "$cx" -le 315 ] && [ "$cy" -ge 85 ] && [ "$cy" -le 115 ] ||
    e2e_fail "the splat of the miss at (300, 100) is centred at ($cx, $cy)"

# Nothing where the right click above Bob went.
n=$(e2e_count "$AFTER" 760 70 81 61 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "$n non-white pixels around the right click at (800, 110)"
# The right click on SHOP opened no shop.
n=$(e2e_count "$AFTER" 305 155 350 245 "$(e2e_is_rgb 255 247 250)")
[ "$n" -lt 500 ] || e2e_fail "the shop panel is open after a right click on SHOP ($n panel pixels)"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
# The final save holds the points the game printed last.
e2e_expect_file "$(e2e_save_path "$HOME_T" 1)" "PELTERWICK_SAVE_1"$'\n'"$count"$'\n0\n0\n'

e2e_log "PASS"
