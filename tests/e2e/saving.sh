#!/usr/bin/env bash
# Saving and loading: a save with points, kids and upgrades is loaded at start
# (its line, its kids standing at the bottom edge and throwing on their own,
# every point saved), and a damaged save is refused, then kept aside as
# save.dat.bad when the first save replaces it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# --- A save with 12 points, 3 kids and 4 upgrades ------------------------------
e2e_play loaded 12 3 4
SAVE_L=$PLAY_SAVE
[ "$(head -n 1 "$GAME_OUT")" = "Save loaded! Points: 12, helpers: 3, speed upgrades: 4" ] ||
    e2e_fail "the first stdout line is \"$(head -n 1 "$GAME_OUT")\""

# Three kids at x = 35, 925 and 77; the fourth station (883) and the middle
# of the bottom edge stay empty. Their tomatoes fly up from the stations once
# they start throwing (1 s after start-up) and can hide a figure for a moment,
# so a few screenshots are taken and one must show all three standing.
three_kids() {
    e2e_kid_at "$1" 35 && e2e_kid_at "$1" 925 && e2e_kid_at "$1" 77 &&
        e2e_no_kid_at "$1" 883 && e2e_no_kid_at "$1" 119
}
e2e_wait_shot kids 10 "no screenshot shows kids at x 35, 925 and 77 and none at 883 and 119" three_kids
e2e_log "kids at x 35, 925 and 77 in $(basename "$SHOT")"
n=$(e2e_count "$SHOT" 300 516 360 24 "$E2E_BLACK")
[ "$n" -eq 0 ] || e2e_fail "$n black pixels in the middle of the bottom edge, where no kid stands"

# The kids throw by themselves and always hit: the next point comes without
# a click, and each scoring frame saves.
e2e_expect_stdout_line "Tomato Points: 13" 15
grep -q -F "Tomato Points: 12" "$GAME_OUT" && e2e_fail "a point was printed as 12: counting did not start from the save"
# The frame that prints a point saves after its tomato update, so the file
# may lag the line by a moment.
deadline=$((SECONDS + 5))
until [ "$(sed -n 2p "$SAVE_L")" -ge 13 ] 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] ||
        e2e_fail "$SAVE_L still holds $(sed -n 2p "$SAVE_L") points 5 s after \"Tomato Points: 13\""
    sleep 0.05
done
[ "$(sed -n 1p "$SAVE_L")" = "PELTERWICK_SAVE_1" ] || e2e_fail "$SAVE_L lost its tag line"
[ "$(sed -n 3,4p "$SAVE_L" | tr '\n' ' ')" = "3 4 " ] ||
    e2e_fail "$SAVE_L no longer holds 3 kids and 4 upgrades: $(tr '\n' ' ' <"$SAVE_L")"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$SAVE_L" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n3\n4\n'
n=$(grep -c -v -e '^Tomato Points: ' -e '^Save loaded! ' "$GAME_OUT")
[ "$n" -eq 0 ] || e2e_fail "unexpected stdout lines: $(grep -v -e '^Tomato Points: ' -e '^Save loaded! ' "$GAME_OUT" | head -n 3)"

# --- A damaged save: refused at start, kept aside and replaced at the end ----
e2e_new_home damaged
HOME_D=$NEW_HOME
SAVE_D=$(e2e_save_path "$HOME_D" 1)
mkdir -p "$(dirname "$SAVE_D")"
printf 'pelterwick_save_1\n40\n2\n1\n' >"$SAVE_D"
e2e_start_game "$HOME_D"
e2e_wait_window
e2e_expect_stderr_prefix "Save file format not recognized. Starting fresh." 10
# Nothing was loaded: no kids at the bottom edge.
e2e_no_kid_at "$SHOT" 35 && e2e_no_kid_at "$SHOT" 925 || e2e_fail "kids stand at the bottom edge although the save was refused"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
[ ! -s "$GAME_OUT" ] || e2e_fail "stdout after a refused save: $(head -n 3 "$GAME_OUT")"
e2e_expect_file "$SAVE_D" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_expect_file "$SAVE_D.bad" $'pelterwick_save_1\n40\n2\n1\n'
e2e_expect_stderr_prefix "Moved the save file that failed to load aside to $SAVE_D.bad" 1

e2e_log "PASS"
