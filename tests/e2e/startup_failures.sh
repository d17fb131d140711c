#!/usr/bin/env bash
# Start-up with an asset missing from the working directory: without the font
# or one of Bob's pictures the game writes its line on stderr, opens no window
# (or closes it again), touches no save file and exits with 1; without the
# splat animation it runs, and its tomatoes are red squares.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# Runs the game in a working folder without the named asset and expects a
# start-up failure with exit code 1 and the given stderr prefix.
expect_fatal() {
    local missing=$1 prefix=$2 deadline saw_window=0
    e2e_game_dir_without "$missing"
    e2e_new_home "no-$missing"
    e2e_start_game "$NEW_HOME" "$WORK_DIR"
    deadline=$((SECONDS + 30))
    while e2e_alive "$GAME_PID"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "without $missing the game still runs after 30 s"
        if [ -n "$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null)" ]; then
            saw_window=1
        fi
        sleep 0.02
    done
    e2e_wait_exit 5
    e2e_expect_exit_code 1
    e2e_expect_stderr_prefix "$prefix" 1
    [ ! -s "$GAME_OUT" ] || e2e_fail "without $missing the game printed on stdout: $(head -n 3 "$GAME_OUT")"
    # The save folder's lock is taken before the assets are opened; no save
    # is written.
    [ -z "$(find "$NEW_HOME/.config" -type f)" ] ||
        e2e_fail "without $missing the game still wrote a save file: $(find "$NEW_HOME/.config" -type f)"
    [ -z "$(xdotool search --name '^Pelterwick$' 2>/dev/null)" ] ||
        e2e_fail "without $missing a Pelterwick window is left on the screen"
    LAST_SAW_WINDOW=$saw_window
}

# --- The font --------------------------------------------------------------
expect_fatal ComicNeue-Regular.otf "Could not open Comic Neue font: "
# The font is opened before the window is created.
[ "$LAST_SAW_WINDOW" -eq 0 ] || e2e_fail "without the font a window was opened"

# --- Bob's pictures: either one is enough to fail --------------------------
expect_fatal bobeat.png "Could not load Bob's images: "
expect_fatal bobidle.png "Could not load Bob's images: "

# --- The splat animation: not fatal ----------------------------------------
e2e_game_dir_without tomato-splat.gif
e2e_new_home no-splat
HOME_NS=$NEW_HOME
e2e_start_game "$HOME_NS" "$WORK_DIR"
e2e_wait_window
e2e_expect_stderr_prefix "Could not load tomato-splat.gif: " 5

# A click above Bob (his rectangle starts at y 137) and away from the buttons
# misses; the tomato lands on the click point after about 0.6 s and stays
# there as a 20 x 20 red square centred on it: x 470..489, y 70..89.
e2e_click 480 80
RED="220,40,40"
red_square() { [ "$(e2e_count "$1" 470 70 20 20 "$(e2e_is_rgb 220 40 40)")" -eq 400 ]; }
e2e_wait_shot red-square 10 "no whole 20 x 20 red ($RED) square at (470..489, 70..89)" red_square
for p in "469 80" "490 80" "480 69" "480 90" "460 60" "500 100"; do
    read -r x y <<<"$p"
    e2e_expect_pixel "$SHOT" "$x" "$y" "255,255,255" "just outside the red square"
done
# The square stays: a second look a second later finds it unchanged.
sleep 1
e2e_shot red-square-later
n=$(e2e_count "$SHOT" 470 70 20 20 "$(e2e_is_rgb 220 40 40)")
[ "$n" -eq 400 ] || e2e_fail "a second later the red square has $n of its 400 pixels"
[ "$(e2e_count_lines "Tomato Points")" -eq 0 ] || e2e_fail "a miss above Bob scored a point"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$(e2e_save_path "$HOME_NS" 1)" $'PELTERWICK_SAVE_1\n0\n0\n0\n'

e2e_log "PASS"
