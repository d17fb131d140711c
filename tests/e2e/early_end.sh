#!/usr/bin/env bash
# An end signal at any moment of start-up ends the game in order. The game
# is started again and again on a home with a save and sent SIGTERM (and,
# now and then, SIGINT or SIGHUP) at once when its handlers are in place,
# then at growing delays through the whole start-up up to its first frame.
# Every run ends with exit code 0, leaves the save whole with the progress
# it loaded, and prints no failure. A second copy that waits on its "already
# running" box still ends at SIGTERM.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# Bit of SIGTERM (15) in /proc/PID/status's SigCgt: the signals a process
# has handlers for.
SIGTERM_CAUGHT=$((1 << 14))

# Waits until the game's process is the game (exec done) and has its
# handler of SIGTERM in place. Fails when the game holds anything of its save
# folder open (its lock comes first of all it opens) while it has no handler
# yet: start-up had begun before the handlers.
wait_for_handlers() {
    local deadline=$((SECONDS + 20)) caught opened
    while :; do
        if [ "$(readlink "/proc/$GAME_PID/exe" 2>/dev/null)" = "$E2E_GAME_BIN" ]; then
            opened=$(find "/proc/$GAME_PID/fd" -mindepth 1 -lname "$FOLDER*" 2>/dev/null | head -n 1)
            caught=$(awk '$1 == "SigCgt:" { print $2 }' "/proc/$GAME_PID/status" 2>/dev/null)
            [ -n "$caught" ] && (((16#$caught & SIGTERM_CAUGHT) != 0)) && return 0
            [ -z "$opened" ] || [ -z "$caught" ] ||
                e2e_fail "the game had its save folder open before its handler of SIGTERM was in place"
        fi
        e2e_alive "$GAME_PID" || e2e_fail "the game ended before its handlers were in place"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the game had no handler of SIGTERM within 20 s"
    done
}

e2e_new_home early
HOME_E=$NEW_HOME
SAVE=$(e2e_save_path "$HOME_E" 1)
FOLDER=$(dirname "$SAVE")
e2e_write_save "$HOME_E" 1 50 2 1
EXPECTED="PELTERWICK_SAVE_1"$'\n50\n2\n1\n'

run=0
for delay in 0 0 0 0.001 0.002 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2 0.3 0.5 0.8 window; do
    run=$((run + 1))
    case $((run % 5)) in 3) sig=INT ;; 4) sig=HUP ;; *) sig=TERM ;; esac
    e2e_start_game "$HOME_E"
    if [ "$delay" = window ]; then
        e2e_wait_window
    else
        wait_for_handlers
        [ "$delay" = 0 ] || sleep "$delay"
    fi
    kill -"$sig" "$GAME_PID" 2>/dev/null || e2e_fail "the game ended before SIG$sig was sent"
    e2e_wait_exit 30
    e2e_log "SIG$sig after ${delay}: exit code $GAME_RC"
    e2e_expect_exit_code 0
    e2e_expect_file "$SAVE" "$EXPECTED"
    ! grep -q -E '^(Save|Load) failed|^Could not' "$GAME_ERR" || e2e_fail "a save or load failed: $(head -n 3 "$GAME_ERR")"
done

# A second copy beside a running game: it shows its box and waits; SIGTERM
# still ends it, by the signal, with the first game untouched.
e2e_start_game "$HOME_E"
e2e_wait_window
FIRST_PID=$GAME_PID FIRST_WID=$WID
e2e_start_game "$HOME_E"
e2e_wait_exact_line "$GAME_ERR" "Pelterwick is already running." 30 ||
    e2e_fail "the second copy did not say that the game is already running"
kill -TERM "$GAME_PID"
e2e_wait_exit 20
[ "$GAME_RC" -ne 0 ] || e2e_fail "the waiting second copy ended with 0"
GAME_PID=$FIRST_PID WID=$FIRST_WID
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$SAVE" "$EXPECTED"

e2e_log "PASS"
