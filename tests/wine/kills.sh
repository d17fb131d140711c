#!/usr/bin/env bash
# A game ended hard never leaves a torn or missing save: the zip's game
# under Wine with 100 kids at full speed (a point save several times a
# second) is killed (SIGKILL of its Wine process: no handler, no last save,
# what TerminateProcess does) 50 times at random moments while a reader
# reads the save over and over: every other kill at a random moment of its
# start-up and first frames, the others at a random moment once that run
# has saved points (kids score from about 2.5 s into play), while it saves
# a few times a second. Every read finds a whole save, the save is never
# missing, its points never go back, and the next start takes the folder's
# lock again.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

KILLS=50
EARLY_KILL_MS=1500   # the latest moment of an early kill, from the start
SAVING_KILL_MS=600   # the latest moment of a kill after the run's first saved point
SAVING_WAIT_S=30     # longest wait for a run's first point
save=$WINE_SAVE_DIR/save.dat
wine_write_save 0 100 100

# The reader: reads the save as fast as it can and notes each read that is
# no whole save (a missing file included), until its stop file appears.
reader_log=$E2E_TMP/reader.log
stop=$E2E_TMP/reader.stop
(
    reads=0 bad=0
    while [ ! -e "$stop" ]; do
        points=$(wine_save_points "$save")
        reads=$((reads + 1))
        if [ -z "$points" ]; then
            bad=$((bad + 1))
            { printf 'read %s: no whole save:\n' "$reads"; od -c "$save" 2>&1 | head -n 5; } >>"$reader_log.bad"
        fi
    done
    printf '%s %s\n' "$reads" "$bad" >"$reader_log"
) &
reader=$!
E2E_PIDS+=("$reader")

previous=0
changed=0
for ((kill_no = 1; kill_no <= KILLS; kill_no++)); do
    wine_start_game
    if ((kill_no % 2 == 0)); then
        deadline=$((SECONDS + SAVING_WAIT_S))
        until [ "$(wine_save_points "$save")" -gt "$previous" ] 2>/dev/null; do
            [ "$SECONDS" -lt "$deadline" ] || e2e_fail "run $kill_no saved no point within $SAVING_WAIT_S s"
            e2e_alive "$GAME_PID" || e2e_fail "the game ended by itself in run $kill_no"
            sleep 0.02
        done
        life_ms=$((RANDOM % SAVING_KILL_MS))
    else
        life_ms=$((RANDOM % EARLY_KILL_MS))
    fi
    sleep "$(printf '%d.%03d' $((life_ms / 1000)) $((life_ms % 1000)))"
    e2e_alive "$GAME_PID" || { cat "$GAME_ERR" >&2; e2e_fail "the game ended by itself before kill $kill_no"; }
    kill -KILL "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null || true
    points=$(wine_save_points "$save")
    [ -n "$points" ] || { od -c "$save" >&2 || true; e2e_fail "kill $kill_no (after $life_ms ms) left no whole save"; }
    [ "$points" -ge "$previous" ] || e2e_fail "kill $kill_no: the save went back from $previous to $points points"
    [ "$points" -eq "$previous" ] || changed=$((changed + 1))
    previous=$points
    if grep -q -F "already running" "$GAME_ERR"; then
        e2e_fail "start $kill_no was refused: the lock outlived the killed game"
    fi
done
touch "$stop"
wait "$reader"
read -r reads bad <"$reader_log"
e2e_log "$KILLS kills, $changed of them after new points were saved ($previous points in the end); the reader read $reads times"
[ "$bad" -eq 0 ] || { cat "$reader_log.bad" >&2; e2e_fail "$bad of $reads reads found no whole save"; }
[ "$changed" -ge $((KILLS / 2)) ] ||
    e2e_fail "only $changed of the $KILLS runs saved a point before the kill: the kills did not hit saving games"

# The game still starts and plays after all that, and its window closes in order.
wine_start_game
wine_wait_window
wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 30
[ "$GAME_RC" -eq 0 ] || e2e_fail "the game after the kills ended with $GAME_RC"
final=$(wine_save_points "$save")
[ -n "$final" ] && [ "$final" -ge "$previous" ] || e2e_fail "the last save holds '$final' points, below $previous"
