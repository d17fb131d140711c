#!/usr/bin/env bash
# Another program (an antivirus, a sync client) holds the save file open,
# sharing only its reading, while the player closes the game: the last save
# keeps trying for a few seconds, so a holder that lets go within them costs
# nothing (exit 0, the save on disk); one that holds on longer gets the
# save's one honest line and exit code 1, and the old save stays whole.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

save=$WINE_SAVE_DIR/save.dat
HOLD_OUT=$E2E_TMP/hold.txt

# Holds the save for MS ms from now, once the holder says it holds it.
hold_save() { # ms
    : >"$HOLD_OUT"
    wine "$WINE_WINDOW" hold "$(winepath -w "$save" 2>/dev/null)" "$1" >"$HOLD_OUT" 2>/dev/null &
    HOLD_PID=$!
    E2E_PIDS+=("$HOLD_PID")
    local deadline=$((SECONDS + 30))
    until grep -q held "$HOLD_OUT" 2>/dev/null; do
        e2e_alive "$HOLD_PID" || e2e_fail "the holder could not open $save"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the holder did not take the save within 30 s"
        sleep 0.05
    done
}

# Let go of after a second and a half: the save goes through.
wine_write_save 7 2 1
before=$(stat -c %i "$save")
wine_start_game
wine_wait_window
hold_save 1500
wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 30
[ "$GAME_RC" = 0 ] || e2e_fail "exit code $GAME_RC with a holder that let go in time: $(wine_lines "$GAME_ERR")"
[ "$(stat -c %i "$save")" != "$before" ] || e2e_fail "the last save was not written"
[ "$(wine_save_points "$save")" = 7 ] || e2e_fail "the last save holds '$(wine_save_points "$save")' points, not 7"
wait "$HOLD_PID" || true
e2e_log "a holder that let go after 1.5 s: the last save on disk, exit 0"

# Held on to well past the wait: one line, exit 1, the old save whole.
before=$(stat -c %i "$save")
wine_start_game
wine_wait_window
hold_save 15000
wine "$WINE_WINDOW" close || e2e_fail "no game window to close"
wine_wait_exit 30
[ "$GAME_RC" = 1 ] || e2e_fail "exit code $GAME_RC with the save held throughout, not 1"
wine_lines "$GAME_ERR" | grep -q "^Save failed: cannot rename .*save.dat.tmp to .*save.dat: " ||
    e2e_fail "no line for the failed last save: $(wine_lines "$GAME_ERR")"
[ "$(stat -c %i "$save")" = "$before" ] || e2e_fail "the held save was replaced"
[ "$(wine_save_points "$save")" = 7 ] || e2e_fail "the held save was changed"
e2e_log "a holder that held on: '$(wine_lines "$GAME_ERR" | grep '^Save failed')', exit 1"
