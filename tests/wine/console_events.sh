#!/usr/bin/env bash
# The console's events reach the zip's game under Wine as Windows delivers
# them (a thread at kernelbase's CtrlRoutine in the game's process): Ctrl+C
# and Ctrl+Break pressed in the console it was started from, and the
# console closed. Each ends the game as closing its window does: its last
# save holds the last points it printed, and the exit code is 0, within the
# 5 s that Windows gives a process whose console closes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

# Windows ends a process this long after its console closed, saved or not.
CLOSE_GRACE_S=5

for event in c break close; do
    # Ten kids at full speed: a point every few tens of milliseconds.
    wine_write_save 0 10 6
    wine_start_game
    wine_wait_window
    deadline=$((SECONDS + 20))
    until wine_lines "$GAME_OUT" | grep -q '^Tomato Points: '; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no point scored within 20 s"
        sleep 0.05
    done
    began=$(date +%s%N)
    handled_ms=$(wine "$WINE_WINDOW" console "$event" | tr -d '\r') ||
        e2e_fail "could not send the console event $event to the game"
    wine_wait_exit "$CLOSE_GRACE_S"
    ended_ms=$((($(date +%s%N) - began) / 1000000))
    [ "$GAME_RC" -eq 0 ] || e2e_fail "the console event $event ended the game with $GAME_RC, not 0"
    last=$(wine_lines "$GAME_OUT" | sed -n 's/^Tomato Points: //p' | tail -n 1)
    saved=$(wine_save_points "$WINE_SAVE_DIR/save.dat")
    [ "$saved" = "$last" ] || e2e_fail "after the console event $event the save holds $saved points, the last line said $last"
    [ -z "$(wine_lines "$GAME_ERR")" ] || e2e_fail "the game wrote on stderr: $(wine_lines "$GAME_ERR")"
    e2e_log "console event $event: its handlers took $handled_ms ms; the game ended after $ended_ms ms" \
        "with exit code 0 and $saved points saved"
done
e2e_log "PASS"
