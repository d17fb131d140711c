#!/usr/bin/env bash
# The X server ends under a running game (a session that crashes, a remote
# display that goes away): the game makes its last save and ends with exit
# code 0 once that save is on disk, with a line that says why, and without
# Xlib's own "XIO" line; the save holds the last point the game printed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

GONE="The connection to the display is gone: the game ends with its last save."

e2e_play gone 0 20 3
e2e_expect_stdout_line "Tomato Points: 3" 60
kill -KILL "$E2E_XVFB_PID"
e2e_wait_exit 20
e2e_expect_exit_code 0
grep -q -x -F "$GONE" "$GAME_ERR" || e2e_fail "no line for the display's end: $(cat "$GAME_ERR")"
! grep -q "XIO" "$GAME_ERR" || e2e_fail "Xlib's own line: $(grep XIO "$GAME_ERR")"
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$PLAY_SAVE" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n20\n3\n'
e2e_log "the X server killed: '$GONE', exit 0, the save holds the last point ($last)"
e2e_log "PASS"
