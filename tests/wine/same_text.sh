#!/usr/bin/env bash
# The same text on Windows as on Linux: the HUD's first line ("TOMATO
# POINTS: 0") of the zip's game under Wine and of the game built for this
# machine, each in a window of the same X server at 96 dpi, with fresh saves.
# The line's ink starts at the same place in both client areas, is as wide
# and as high within one pixel (a game that lays its text out without the
# font's kerning and shaping is wider by several), and the pixels that
# differ are counted in the log.
#
#   bash same_text.sh BUILD_DIR WINE_WINDOW HOST_GAME_DIR
#
# HOST_GAME_DIR is the staged game folder of the build for this machine
# (its executable pelterwick and the assets beside it).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
HOST_GAME_DIR=$(cd "${3:?usage: same_text.sh BUILD_DIR WINE_WINDOW HOST_GAME_DIR}" && pwd) ||
    e2e_fail "no game folder at $3"
[ -x "$HOST_GAME_DIR/pelterwick" ] || e2e_fail "no game at $HOST_GAME_DIR/pelterwick"
wine_setup "$1" "$2"

# The band of the HUD's first line, in the window's pixels: the line is
# drawn at (15, 12); the second line starts at y 35, the buttons at x 530.
BAND_X=0
BAND_Y=4
BAND_W=400
BAND_H=30
# Ink: a pixel darker in green than the white background by this much
# (the line's colour has green 55).
INK_BELOW_G=230
# Two pixels differ when their green differs by more than this.
SAME_G=24

# The ink of the band of a screenshot: "left top width height" of its box,
# then the green of every pixel in the box, one "x y g" line each.
band_ink() { # shot
    e2e_pixels "$1" "$BAND_X" "$BAND_Y" "$BAND_W" "$BAND_H" | awk -v ink="$INK_BELOW_G" '
        { g[$1 "," $2] = $4
          if ($4 < ink) {
              if (n++ == 0 || $1 < x0) x0 = $1; if (n == 1 || $1 > x1) x1 = $1
              if (n == 1 || $2 < y0) y0 = $2; if (n == 1 || $2 > y1) y1 = $2 } }
        END {
            if (!n) { print "none"; exit }
            print x0, y0, x1 - x0 + 1, y1 - y0 + 1
            for (y = y0; y <= y1; y++) for (x = x0; x <= x1; x++) print x - x0, y - y0, g[x "," y] }'
}

# --- The game built for this machine -----------------------------------------
E2E_RUN=$((E2E_RUN + 1))
host_home=$E2E_TMP/host-home
mkdir -p "$host_home"
(cd "$HOST_GAME_DIR" && exec env HOME="$host_home" XDG_CACHE_HOME="$host_home/.cache" SDL_VIDEO_DRIVER=x11 \
    ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    ./pelterwick >"$E2E_TMP/host.out" 2>"$E2E_TMP/host.err" </dev/null) &
host_pid=$!
E2E_PIDS+=("$host_pid")
e2e_log "started the game built for this machine (pid $host_pid)"
deadline=$((SECONDS + 60))
host_shot=$E2E_TMP/host-hud.ppm
while :; do
    wid=$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null | head -n 1)
    if [ -n "$wid" ] && timeout -k 1 5 "$E2E_IMPORT" -silent -window "$wid" -depth 8 "ppm:$host_shot" 2>/dev/null &&
        [ "$(e2e_pixel "$host_shot" 480 110)" = "255,255,255" ] && [ "$(band_ink "$host_shot")" != none ]; then
        break
    fi
    e2e_alive "$host_pid" || e2e_fail "the game built for this machine ended before it showed a frame: $(cat "$E2E_TMP/host.err")"
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the game built for this machine showed no frame within 60 s"
    sleep 0.1
done
e2e_keep_shot "$host_shot" host-hud
kill -TERM "$host_pid"
e2e_await_end "$host_pid" 30 "the game built for this machine, sent SIGTERM,"
[ "$E2E_END_RC" -eq 0 ] || e2e_fail "the game built for this machine ended with $E2E_END_RC: $(cat "$E2E_TMP/host.err")"

# --- The zip's game under Wine ---------------------------------------------------
wine_start_game
wine_wait_window
[ "${WINE_CLIENT_W}x${WINE_CLIENT_H}" = 960x540 ] ||
    e2e_fail "the client area is ${WINE_CLIENT_W}x${WINE_CLIENT_H}, not 960x540"
wine_shot wine-hud
wine_shot_path=$SHOT
wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 30

# --- The two lines side by side ----------------------------------------------------
band_ink "$host_shot" >"$E2E_TMP/host.ink"
band_ink "$wine_shot_path" >"$E2E_TMP/wine.ink"
read -r hx hy hw hh <"$E2E_TMP/host.ink"
read -r wx wy ww wh <"$E2E_TMP/wine.ink"
[ "$hx" != none ] && [ "$wx" != none ] || e2e_fail "no ink of the HUD's first line (Linux: $hx, Windows: $wx)"
e2e_log "Linux: the line's ink is ${hw}x${hh} at ($hx, $hy); Windows: ${ww}x${wh} at ($wx, $wy)"
differing=$(awk -v same="$SAME_G" 'FNR == 1 { next }
    FILENAME == ARGV[1] { a[$1 "," $2] = $3; next }
    { k = $1 "," $2; if (!(k in a) || (a[k] - $3 > same || $3 - a[k] > same)) d++; seen[k] = 1 }
    END { for (k in a) if (!(k in seen)) d++; print d + 0 }' "$E2E_TMP/host.ink" "$E2E_TMP/wine.ink")
e2e_log "pixels of the two boxes that differ: $differing"
within_one() { [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ]; }
within_one "$hw" "$ww" || e2e_fail "the line is $ww px wide on Windows, $hw px on Linux"
within_one "$hh" "$wh" || e2e_fail "the line is $wh px high on Windows, $hh px on Linux"
within_one "$hx" "$wx" && within_one "$hy" "$wy" ||
    e2e_fail "the line starts at ($wx, $wy) on Windows, ($hx, $hy) on Linux"
e2e_log "PASS"
