#!/usr/bin/env bash
# Splats that stay: a miss whose splat has finished stays drawn where it
# landed, unchanged from frame to frame; when the window grows it stays
# centred on the same point and is drawn at the new sprite width, like a
# miss thrown after the resize.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# Horizontal extent and centre of mass of the non-white pixels of a box, as
# "left right cx cy"; the box lies above Bob's rectangle (y 137 on at 540
# high) and below the HUD's last line (y 58..80).
splat_extent() {
    e2e_pixels "$1" "$2" 85 "$3" 52 |
        awk '$3 < 245 || $4 < 245 || $5 < 245 {
                 if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1; sx += $1; sy += $2; n++ }
             END { if (n) printf "%d %d %d %d", min, max, sx / n, sy / n }'
}

# Checks a splat thrown at (x, 100) in a box 220 wide around it; prints its width.
check_splat() {
    local shot=$1 x=$2 what=$3 left right cx cy
    read -r left right cx cy <<<"$(splat_extent "$shot" $((x - 110)) 220)"
    [ -n "${cy:-}" ] || e2e_fail "$what: no splat around ($x, 100)"
    [ "$cx" -ge $((x - 15)) ] && [ "$cx" -le $((x + 15)) ] && [ "$cy" -ge 95 ] ||
        e2e_fail "$what: the splat around ($x, 100) is centred at ($cx, $cy)"
    echo $((right - left + 1))
}

# Waits for the splat thrown at (x, 100) to settle: two screenshots 0.3 s
# apart (longer than any frame of the splat animation) show the same
# non-empty box around it. SHOT is the later one.
# wait_settled NAME X
wait_settled() {
    local name=$1 x=$2 deadline previous="" sum
    deadline=$((SECONDS + 15))
    while :; do
        e2e_shot "$name"
        sum=$(e2e_pixels "$SHOT" $((x - 110)) 85 220 52 | md5sum)
        if [ -n "$(splat_extent "$SHOT" $((x - 110)) 220)" ] && [ "$sum" = "$previous" ]; then
            return 0
        fi
        previous=$sum
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the splat at ($x, 100) did not settle, unchanged, within 15 s"
        sleep 0.3
    done
}

e2e_new_home splats
e2e_start_game "$NEW_HOME"
e2e_wait_window

# Above Bob, at 960 x 540: a sprite is 0.16 x 960 = 153.6 px wide. Once
# settled it stays unchanged frame after frame.
e2e_click 300 100
wait_settled settled 300
width_small=$(check_splat "$SHOT" 300 "at 960 wide")
[ "$width_small" -le 153 ] || e2e_fail "the splat is $width_small px wide at 960, wider than its 153 px sprite"

# The player makes the window bigger: 0.16 x 1100 = 176 px sprites. The
# game takes the new size in a frame or two; a busy machine may be slower.
xdotool windowsize "$WID" 1100 650 || e2e_fail "xdotool could not resize the window"
deadline=$((SECONDS + 15))
while :; do
    sleep 0.1
    e2e_shot resized
    width_big=$(check_splat "$SHOT" 300 "at 1100 wide")
    [ "$width_big" -lt $((width_small + 12)) ] || break
    [ "$SECONDS" -lt "$deadline" ] ||
        e2e_fail "the splat did not grow with the window: $width_small px at 960, still $width_big px at 1100"
done
size=$(e2e_window_size)
[ "$size" = "1100x650" ] || e2e_fail "the window is $size after the resize, expected 1100x650"
[ "$width_big" -le 176 ] || e2e_fail "the splat is $width_big px wide at 1100, wider than its 176 px sprite"

# A miss thrown now is drawn at the same size as the old one.
e2e_click 700 100
wait_settled new-miss 700
width_new=$(check_splat "$SHOT" 700 "thrown at 1100 wide")
[ "$width_new" -ge $((width_big - 3)) ] && [ "$width_new" -le $((width_big + 3)) ] ||
    e2e_fail "a miss thrown after the resize is $width_new px wide, the older one $width_big px"
e2e_log "splat widths: $width_small px at 960, $width_big px at 1100, a new one $width_new px"

e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0

e2e_log "PASS"
