#!/usr/bin/env bash
# One running game per save folder. A busy game (100 kids) plays on a home;
# a second copy started on the same home writes "Pelterwick is already
# running." on stderr, shows the same words in a box with an OK button and
# no game window, touches no save and ends with exit code 1 once OK is
# clicked; a third copy without a display ends at once the same way; a copy
# ended by SIGTERM, SIGINT or SIGHUP while its box shows takes the box with
# it, leaving no process behind to hold its output. All the
# while a reader checks every read of the save file: always a whole save,
# and its points never go back. The first game's last save holds its last
# point, and once it has ended a new game starts on the folder as usual.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

ALREADY="Pelterwick is already running."

# Ids of the visible top-level windows titled exactly Pelterwick. (xdotool's
# own name search misses the message box, whose title is only UTF-8.)
pelterwick_windows() {
    local w
    for w in $(xdotool search --maxdepth 1 --onlyvisible --class '' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Pelterwick" ] && printf '%s\n' "$w"
    done
}

# Reads the save file over and over until $STOP appears and checks each read:
# the whole file of a save with 100 kids and 6 upgrades, its points never
# below those of the read before. Writes one line per bad read and a summary.
read_saves() {
    local save=$1 prev=-1 reads=0 text re
    re=$'^PELTERWICK_SAVE_1\n([0-9]+)\n100\n6\n$'
    while [ ! -e "$STOP" ]; do
        text=$(cat -- "$save" 2>&1; printf '.')
        text=${text%.}
        reads=$((reads + 1))
        if [[ $text =~ $re ]]; then
            [ "${BASH_REMATCH[1]}" -ge "$prev" ] || printf 'BAD read %d went back from %s to %s\n' \
                "$reads" "$prev" "${BASH_REMATCH[1]}"
            prev=${BASH_REMATCH[1]}
        else
            printf 'BAD read %d: %q\n' "$reads" "$text"
        fi
    done
    printf 'reads %d last %s\n' "$reads" "$prev"
}

# --- The first game ------------------------------------------------------------
e2e_play shared 1000 100 6
HOME_S=$PLAY_HOME
SAVE=$PLAY_SAVE
FIRST_PID=$GAME_PID FIRST_OUT=$GAME_OUT FIRST_ERR=$GAME_ERR FIRST_WID=$WID
e2e_expect_stdout_line "Tomato Points: 1010" 30

STOP="$E2E_TMP/stop-reading"
READS="$E2E_TMP/reads"
read_saves "$SAVE" >"$READS" &
READER_PID=$!
E2E_PIDS+=("$READER_PID")

# --- A second copy on the same home, with a display ------------------------------
e2e_start_game "$HOME_S"
e2e_wait_exact_line "$GAME_ERR" "$ALREADY" 30 || e2e_fail "the second copy did not write \"$ALREADY\" on stderr"
deadline=$((SECONDS + 20))
BOX=""
while [ -z "$BOX" ]; do
    for w in $(pelterwick_windows); do [ "$w" = "$FIRST_WID" ] || BOX=$w; done
    [ -n "$BOX" ] && break
    e2e_alive "$GAME_PID" || e2e_fail "the second copy ended without showing its message box"
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no message box within 20 s"
    sleep 0.1
done
windows=$(pelterwick_windows | sort | tr '\n' ' ')
[ "$windows" = "$(printf '%s\n' "$FIRST_WID" "$BOX" | sort | tr '\n' ' ')" ] ||
    e2e_fail "windows titled Pelterwick: $windows; expected the first game's ($FIRST_WID) and the box ($BOX) only"
eval "$(xdotool getwindowgeometry --shell "$BOX")"
BOX_W=$WIDTH BOX_H=$HEIGHT
[ "$BOX_W" -lt 600 ] && [ "$BOX_H" -lt 300 ] || e2e_fail "the second window is ${BOX_W}x$BOX_H: a game window, not a box"
e2e_log "message box $BOX, ${BOX_W}x$BOX_H"
e2e_alive "$GAME_PID" || e2e_fail "the second copy ended before its box was closed"

# The OK button is the lowest band of drawn pixels down the box's middle.
WID=$BOX
e2e_shot message-box
read -r ok_top ok_bottom < <(e2e_pixels "$SHOT" $((BOX_W / 2 - 20)) 0 1 "$BOX_H" | awk '
    NR == 1 { bg = $3 "," $4 "," $5 }
    { c = $3 "," $4 "," $5
      if (c != bg) { if (!inside) { top = $2; inside = 1 } bottom = $2 } else inside = 0 }
    END { print top + 0, bottom + 0 }')
[ "$ok_bottom" -gt "$ok_top" ] || e2e_fail "no button found in the box (see $SHOT)"
e2e_click $((BOX_W / 2)) $(((ok_top + ok_bottom) / 2))
e2e_wait_exit 20
e2e_expect_exit_code 1
[ "$(cat "$GAME_ERR")" = "$ALREADY" ] || e2e_fail "stderr of the second copy: $(cat "$GAME_ERR")"
[ ! -s "$GAME_OUT" ] || e2e_fail "the second copy printed on stdout: $(head -n 3 "$GAME_OUT")"
[ -z "$(pelterwick_windows | grep -v -x "$FIRST_WID")" ] || e2e_fail "a window is left after OK"

# --- Copies ended by a signal while their box shows take it with them ------------
# Each one's standard output a pipe into cat, which ends only once nothing
# holds the pipe any more: a box's process left behind would.
wait_box() {
    local deadline=$((SECONDS + 20)) w
    BOX=""
    while [ -z "$BOX" ]; do
        for w in $(pelterwick_windows); do [ "$w" = "$FIRST_WID" ] || BOX=$w; done
        [ -n "$BOX" ] && return 0
        e2e_alive "$GAME_PID" || e2e_fail "the copy ended without showing its message box"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no message box within 20 s"
        sleep 0.1
    done
}
# The processes below pid, and below those.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1"); do
        printf '%s\n' "$child"
        descendants "$child"
    done
}
for signal in TERM INT HUP; do
    E2E_STDOUT=$E2E_TMP/out-$signal
    mkfifo "$E2E_STDOUT"
    cat "$E2E_STDOUT" >"$E2E_TMP/cat-$signal.txt" &
    CAT_PID=$!
    E2E_PIDS+=("$CAT_PID")
    e2e_start_game "$HOME_S"
    unset E2E_STDOUT
    e2e_wait_exact_line "$GAME_ERR" "$ALREADY" 30 || e2e_fail "the copy did not write \"$ALREADY\" on stderr"
    wait_box
    below=$(descendants "$GAME_PID" | tr '\n' ' ')
    [ -n "$below" ] || e2e_fail "the box shows, yet no process below the copy"
    kill -s "$signal" "$GAME_PID"
    e2e_wait_exit 20
    e2e_expect_exit_code 1
    deadline=$((SECONDS + 20))
    while e2e_alive "$CAT_PID"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "SIG$signal: the copy's output is still held open 20 s after its end"
        sleep 0.05
    done
    wait "$CAT_PID" || true
    for pid in $below; do
        ! kill -0 "$pid" 2>/dev/null || e2e_fail "SIG$signal: process $pid of the box lives on: $(ps -o pid,ppid,args -p "$pid")"
    done
    [ -z "$(pelterwick_windows | grep -v -x "$FIRST_WID")" ] || e2e_fail "SIG$signal: a box is left"
    [ "$(cat "$GAME_ERR")" = "$ALREADY" ] || e2e_fail "SIG$signal: stderr of the copy: $(cat "$GAME_ERR")"
    e2e_log "SIG$signal ended the copy and its box (processes $below)"
done

# --- A third copy, without a display: no box to wait for -------------------------
saved_display=$DISPLAY
unset DISPLAY
e2e_start_game "$HOME_S"
export DISPLAY=$saved_display
e2e_wait_exit 20
e2e_expect_exit_code 1
[ "$(cat "$GAME_ERR")" = "$ALREADY" ] || e2e_fail "stderr of the copy without a display: $(cat "$GAME_ERR")"
[ ! -s "$GAME_OUT" ] || e2e_fail "the copy without a display printed on stdout: $(head -n 3 "$GAME_OUT")"

# --- The first game goes on and ends with its last point on disk -----------------
GAME_PID=$FIRST_PID GAME_OUT=$FIRST_OUT GAME_ERR=$FIRST_ERR WID=$FIRST_WID
e2e_alive "$GAME_PID" || e2e_fail "the first game ended"
printed=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_stdout_line "Tomato Points: $((printed + 10))" 30
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$SAVE" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n100\n6\n'
! grep -q -E '^(Save|Load) failed|^Could not' "$GAME_ERR" || e2e_fail "the first game's saves failed: $(head -n 3 "$GAME_ERR")"

touch "$STOP"
wait "$READER_PID"
summary=$(tail -n 1 "$READS")
e2e_log "reader: $summary"
! grep -q '^BAD' "$READS" || e2e_fail "reads of $SAVE: $(grep '^BAD' "$READS" | head -n 5)"
[ "$summary" = "reads $(echo "$summary" | awk '{ print $2 }') last $last" ] || e2e_fail "the reader's last read was not the last save: $summary"
[ "$(echo "$summary" | awk '{ print $2 }')" -ge 100 ] || e2e_fail "too few reads to tell: $summary"
files=$(cd "$(dirname "$SAVE")" && LC_ALL=C ls -A | tr '\n' ' ')
[ "$files" = "save.dat " ] || e2e_fail "the save folder holds: $files"

# --- Once the first game has ended, the folder is free again ---------------------
e2e_start_game "$HOME_S"
e2e_wait_window
e2e_expect_stdout_line "Save loaded! Points: $last, helpers: 100, speed upgrades: 6" 10
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0

e2e_log "PASS"
