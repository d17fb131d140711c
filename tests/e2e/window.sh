#!/usr/bin/env bash
# The window: title, size, the first frame (white background, Bob, the HUD and
# the three top buttons), SIGTERM and WM_DELETE_WINDOW both ending the game
# with exit code 0, and the final save that closing always writes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

PINK_FILL="255,224,235"
OUTLINE="240,125,155"

# Checks one top button: its fill inside (away from the label) and its
# one-pixel outline on the left and top edges and on the right and bottom
# edges (the last pixel row or column inside the rectangle).
check_button() {
    local shot=$1 name=$2 x=$3 y=$4 w=$5 h=$6 fill inner
    local right=$((x + w - 1)) bottom=$((y + h - 1))
    e2e_expect_pixel "$shot" $((x + 3)) $((y + 3)) "$PINK_FILL" "$name fill, top-left inside"
    e2e_expect_pixel "$shot" $((right - 3)) $((bottom - 3)) "$PINK_FILL" "$name fill, bottom-right inside"
    e2e_expect_pixel "$shot" $((x + w / 2)) $((y + 3)) "$PINK_FILL" "$name fill, above the label"
    # Most of the inside is fill; the rest is the label.
    inner=$(((w - 2) * (h - 2)))
    fill=$(e2e_count "$shot" $((x + 1)) $((y + 1)) $((w - 2)) $((h - 2)) "$(e2e_is_rgb 255 224 235)")
    [ $((fill * 100)) -ge $((inner * 70)) ] ||
        e2e_fail "$name: only $fill of $inner inner pixels have the fill colour ($PINK_FILL)"
    [ "$fill" -lt "$inner" ] || e2e_fail "$name: no label pixels inside the button"
    e2e_expect_pixel "$shot" "$x" $((y + h / 2)) "$OUTLINE" "$name outline, left edge"
    e2e_expect_pixel "$shot" $((x + w / 2)) "$y" "$OUTLINE" "$name outline, top edge"
    e2e_expect_pixel "$shot" "$right" $((y + h / 2)) "$OUTLINE" "$name outline, right edge"
    e2e_expect_pixel "$shot" $((x + w / 2)) "$bottom" "$OUTLINE" "$name outline, bottom edge"
    e2e_expect_pixel "$shot" $((x - 1)) $((y + h / 2)) "255,255,255" "$name, just left of it"
    e2e_expect_pixel "$shot" $((x + w / 2)) $((y + h)) "255,255,255" "$name, just below it"
}

# Counts the pixels of a HUD line's rectangle that are close to its colour.
hud_count() {
    local shot=$1 y=$2 r=$3 g=$4 b=$5
    e2e_count "$shot" 15 "$y" 200 22 \
        "(r - $r) ^ 2 < 400 && (g - $g) ^ 2 < 400 && (b - $b) ^ 2 < 400"
}

# --- Run 1: the first frame, then SIGTERM -----------------------------------
e2e_new_home sigterm
HOME1=$NEW_HOME
e2e_start_game "$HOME1"
e2e_wait_window
size=$(e2e_window_size)
[ "$size" = "960x540" ] || e2e_fail "the window is $size, expected 960x540"

# Bob shows his eating picture for the first second; wait for the idle one.
sleep 1.2
e2e_shot frame
FRAME=$SHOT

# White background: the band between the HUD and Bob's rectangle (y 137 on)
# holds nothing, and neither do the corners beside the HUD and buttons.
n=$(e2e_count "$FRAME" 0 90 960 45 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "$n non-white pixels between the HUD and Bob (y 90..134)"
e2e_expect_pixel "$FRAME" 300 30 "255,255,255" "background left of the buttons"
e2e_expect_pixel "$FRAME" 955 80 "255,255,255" "background right of the buttons"

# Bob: a figure drawn inside his rectangle (y 137..514), at most his 672 px
# wide, on the white background.
bob=$(e2e_count "$FRAME" 0 137 960 378 "$E2E_NOT_WHITE")
[ "$bob" -ge 3000 ] || e2e_fail "only $bob non-white pixels where Bob should stand"
white=$(e2e_count "$FRAME" 0 137 960 378 "$E2E_WHITE")
[ "$white" -ge 100000 ] || e2e_fail "only $white white pixels around Bob: the background is not white"
extent=$(e2e_pixels "$FRAME" 0 137 960 378 |
    awk '$3 < 245 || $4 < 245 || $5 < 245 { if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 }
         END { print min, max }')
read -r bob_left bob_right <<<"$extent"
[ -n "${bob_right:-}" ] || e2e_fail "could not find Bob's pixels in the frame"
[ $((bob_right - bob_left + 1)) -le 672 ] ||
    e2e_fail "Bob's pixels span x $bob_left..$bob_right, wider than his 672 px rectangle"
e2e_log "Bob's pixels span x $bob_left..$bob_right"
# Below his rectangle (bobY + bobH = 515) the frame is white again.
n=$(e2e_count "$FRAME" 0 516 960 24 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "$n non-white pixels below Bob's rectangle"

# HUD: three text lines in their colours, and nothing of them to the right
# of the three short texts.
n=$(hud_count "$FRAME" 12 210 55 85)
[ "$n" -ge 30 ] || e2e_fail "the points line (210,55,85) at (15, 12) has only $n pixels"
n=$(hud_count "$FRAME" 35 65 65 90)
[ "$n" -ge 30 ] || e2e_fail "the helpers line (65,65,90) at (15, 35) has only $n pixels"
n=$(hud_count "$FRAME" 58 120 90 120)
[ "$n" -ge 30 ] || e2e_fail "the save-slot line (120,90,120) at (15, 58) has only $n pixels"
n=$(e2e_count "$FRAME" 0 0 12 90 "$E2E_NOT_WHITE")
[ "$n" -eq 0 ] || e2e_fail "$n non-white pixels left of the HUD text (x < 12)"

# The three top buttons at 960 wide.
check_button "$FRAME" SAVE 530 12 100 44
check_button "$FRAME" SAVES 640 12 100 44
check_button "$FRAME" SHOP 810 12 135 44
e2e_expect_pixel "$FRAME" 775 34 "255,255,255" "gap between SAVES and SHOP"

kill -TERM "$GAME_PID"
e2e_wait_exit 20
e2e_expect_exit_code 0
# Closing always saves, also when it is a termination signal.
e2e_expect_file "$(e2e_save_path "$HOME1" 1)" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
[ ! -s "$GAME_OUT" ] || e2e_fail "a fresh run printed on stdout: $(head -n 3 "$GAME_OUT")"

# --- Run 2: closing the window as a window manager does ---------------------
e2e_new_home close
HOME2=$NEW_HOME
e2e_start_game "$HOME2"
e2e_wait_window
# Before it is closed the game has made its save folder, which it locks, and
# nothing in it.
n=$(find "$HOME2/.config" -type f | wc -l)
[ "$n" -eq 0 ] && [ -d "$HOME2/.config/Pelterwick" ] ||
    e2e_fail "the game wrote into its save folder before it was closed: $(find "$HOME2/.config" -type f)"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$(e2e_save_path "$HOME2" 1)" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
[ ! -e "$(e2e_save_path "$HOME2" 1).tmp" ] || e2e_fail "the temporary save file was left behind"
n=$(find "$HOME2/.config" -type f | wc -l)
[ "$n" -eq 1 ] || e2e_fail "the save folder holds $n files, expected save.dat alone: $(find "$HOME2/.config" -type f)"
# Nothing else, but the remembered drawing device in the game's cache folder
# and what the graphics driver keeps (Mesa's shader cache, on Debian 13).
others=$(find "$HOME2" -type f -not -path "$HOME2/.config/*" -not -path "$HOME2/.cache/pelterwick/drawing-device" \
    -not -path "$HOME2/.cache/mesa_shader_cache*")
[ -z "$others" ] || e2e_fail "the game wrote files it has no business with: $others"

e2e_log "PASS"
