#!/usr/bin/env bash
# Logoff and shutdown: when the session ends (Wine's wineboot --end-session
# sends the game's window WM_QUERYENDSESSION and WM_ENDSESSION, then ends
# every process, as Windows does), the game saves before its window's
# WM_ENDSESSION returns. A save loaded at start with nothing scored since
# is written anew (a new file at the path) with the same counters. (Wine
# ends the game right after, so its buffered console lines are lost, as on
# Windows.)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
wine_setup "$@"

save=$WINE_SAVE_DIR/save.dat
wine_write_save 7 2 1
before=$(stat -c %i "$save")

wine_start_game
wine_wait_window
[ "$(stat -c %i "$save")" = "$before" ] || e2e_fail "the save was written before the session ended"
wineboot --end-session </dev/null >/dev/null 2>&1 || e2e_fail "wineboot --end-session failed"
wine_wait_exit 30
e2e_log "the session ended; the game ended with exit code $GAME_RC"
[ "$(stat -c %i "$save")" != "$before" ] || e2e_fail "the game did not save when the session ended"
[ "$(wine_save_points "$save")" = 7 ] || e2e_fail "the save at the session's end holds '$(wine_save_points "$save")' points, not 7"
e2e_log "saved at the session's end: $(tr -d '\r' <"$save" | tr '\n' ' ')"
