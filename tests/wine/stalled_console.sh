#!/usr/bin/env bash
# A console nobody reads never stops the game, on Windows too: the zip's
# game under Wine, busy (100 kids, six speed upgrades), writes its lines
# into a pipe whose reader stands still until the pipe is full and the
# game's console thread waits in its write; the game plays on and saves its
# rising points, and closing its window ends it at once with exit code 0
# and every point saved.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

save=$WINE_SAVE_DIR/save.dat

wine_write_save 1000 100 6
fifo=$E2E_TMP/stdout
mkfifo "$fifo"
cat "$fifo" >"$E2E_TMP/read.txt" &
reader=$!
E2E_PIDS+=("$reader")
WINE_STDOUT=$fifo wine_start_game
wine_wait_window
kill -STOP "$reader"
start=$(wine_save_points "$save")
began=$SECONDS
deadline=$((SECONDS + 240))
until e2e_waits_in_pipe "$GAME_PID"; do
    e2e_alive "$GAME_PID" || e2e_fail "the game ended while its output stood still"
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no thread of the game waits on the pipe after 240 s: the test proves nothing"
    sleep 1
done
e2e_log "the pipe is full after $((SECONDS - began)) s"
# A while longer, with the queue behind the pipe full too.
sleep_until=$((SECONDS + 10))
while [ "$SECONDS" -lt "$sleep_until" ]; do
    e2e_alive "$GAME_PID" || e2e_fail "the game ended while its output stood still"
    sleep 1
done
points=$(wine_save_points "$save")
[ -n "$points" ] && [ "$points" -gt "$((start + 100))" ] ||
    e2e_fail "the saved points went from $start to '$points' with the output standing still"
e2e_log "the points saved rose from $start to $points with the output standing still"

wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 15
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC, not 0: $(wine_lines "$GAME_ERR")"
final=$(wine_save_points "$save")
[ -n "$final" ] && [ "$final" -ge "$points" ] || e2e_fail "the last save holds '$final' points, fewer than $points"
kill -CONT "$reader"
wait "$reader" || true
e2e_log "closed with the output standing still: exit 0, $final points saved"
