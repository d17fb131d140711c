#!/usr/bin/env bash
# A console nobody reads never stops the game. A busy game (100 kids, six
# speed upgrades) writes its lines into a pipe whose reader stands still (a
# launcher that never drains it, a terminal paused with Ctrl+S) for 60 s:
# the pipe fills and the game's console thread waits in its write, while the
# game plays on and saves its rising points (the second game stands still
# until its lines are dropped too). Then:
#  - the reader still standing, SIGTERM ends the game at once: exit 0, and
#    the save on disk holds at least every point the game had scored;
#  - in a second game, the reader goes on again: the lines come once more,
#    first the count of those dropped meanwhile, and at SIGTERM (exit 0) the
#    last line written holds the total in the save.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

STALL_S=60
COUNT_PREFIX="Console lines dropped while the output took none: "

# Starts a busy game whose standard output is a FIFO read by a cat that is
# stopped once the game runs. Sets READER_PID and READ (what cat has read).
start_stalled_game() { # name
    e2e_new_home "$1"
    HOME_G=$NEW_HOME
    SAVE=$(e2e_save_path "$HOME_G" 1)
    e2e_write_save "$HOME_G" 1 1000 100 6
    local fifo=$E2E_TMP/stdout-$1
    READ=$E2E_TMP/read-$1.txt
    mkfifo "$fifo"
    cat "$fifo" >"$READ" &
    READER_PID=$!
    E2E_PIDS+=("$READER_PID")
    E2E_STDOUT=$fifo e2e_start_game "$HOME_G"
    e2e_wait_window
    kill -STOP "$READER_PID"
    e2e_log "$1: the reader of the game's output stands still"
}

# Plays with the reader stopped for at least MIN_S seconds and until the
# game's console thread waits on the full pipe, then for OVER times as long
# as the pipe took to fill (the queue behind it fills then, and lines are
# dropped): the points in the save keep rising all the while.
stall() { # min_s over
    local start points began=$SECONDS filled="" deadline
    start=$(e2e_save_points "$SAVE")
    deadline=$((SECONDS + 240))
    while :; do
        e2e_alive "$GAME_PID" || e2e_fail "the game ended while its output stood still"
        if [ -z "$filled" ] && e2e_waits_in_pipe "$GAME_PID"; then
            filled=$((SECONDS - began))
            e2e_log "the pipe is full after $filled s"
        fi
        if [ -n "$filled" ] && [ "$((SECONDS - began))" -ge "$1" ] &&
            [ "$((SECONDS - began))" -ge "$((filled + filled * $2 / 10))" ]; then
            break
        fi
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no thread of the game waits on the pipe after 240 s: the test proves nothing"
        sleep 1
    done
    e2e_waits_in_pipe "$GAME_PID" || e2e_fail "the game's console thread no longer waits on the pipe nobody reads"
    points=$(e2e_save_points "$SAVE")
    [ -n "$points" ] && [ "$points" -gt "$((start + 100))" ] ||
        e2e_fail "the saved points went from $start to '$points' with the output standing still"
    STALLED_POINTS=$points
    e2e_log "after $((SECONDS - began)) s: the points saved rose from $start to $points; the console thread waits on the pipe"
}

# --- The reader never comes back ---------------------------------------------
start_stalled_game still
stall "$STALL_S" 0
kill -TERM "$GAME_PID"
e2e_wait_exit 10
e2e_expect_exit_code 0
points=$(e2e_save_points "$SAVE")
[ -n "$points" ] && [ "$points" -ge "$STALLED_POINTS" ] ||
    e2e_fail "the save after SIGTERM holds '$points' points, fewer than the $STALLED_POINTS saved before"
kill -CONT "$READER_PID"
wait "$READER_PID" || true
last=$(grep -F "Tomato Points: " "$READ" | tail -n 1 | sed 's/^Tomato Points: //')
[ -n "$last" ] && [ "$last" -le "$points" ] || e2e_fail "the last line read says '$last', the save $points"
e2e_log "SIGTERM with the output standing still: exit 0, $points points saved"

# --- The reader comes back -----------------------------------------------------
start_stalled_game back
stall 0 15
kill -CONT "$READER_PID"
deadline=$((SECONDS + 20))
until grep -q "^$COUNT_PREFIX[0-9][0-9]*\$" "$READ"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no count of the dropped lines within 20 s of reading again"
    sleep 0.1
done
count=$(grep "^$COUNT_PREFIX" "$READ" | sed "s/^$COUNT_PREFIX//")
[ "$(grep -c "^$COUNT_PREFIX" "$READ")" = 1 ] && [ "$count" -gt 0 ] || e2e_fail "the counts of dropped lines: $(grep "^$COUNT_PREFIX" "$READ")"
# Lines flow again: points after the count.
after=$(sed -n "/^$COUNT_PREFIX/,\$p" "$READ" | grep -c "^Tomato Points: ")
deadline=$((SECONDS + 20))
while [ "$after" -lt 10 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no lines of points after the count"
    sleep 0.1
    after=$(sed -n "/^$COUNT_PREFIX/,\$p" "$READ" | grep -c "^Tomato Points: ")
done
kill -TERM "$GAME_PID"
e2e_wait_exit 10
e2e_expect_exit_code 0
wait "$READER_PID" || true
last=$(grep -F "Tomato Points: " "$READ" | tail -n 1 | sed 's/^Tomato Points: //')
points=$(e2e_save_points "$SAVE")
[ "$last" = "$points" ] || e2e_fail "the last line read says '$last' points, the save $points"
e2e_log "read again: '$COUNT_PREFIX$count', then the lines; at SIGTERM exit 0, the last line $last = the save"
e2e_log "PASS"
