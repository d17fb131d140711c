#!/usr/bin/env bash
# Every way out of the game saves, and its console never ends it. Three runs
# of a busy game (100 kids):
#  1. SIGHUP, as when the terminal it was started from is closed: exit code 0
#     and the last point on disk;
#  2. standard output into a pipe whose reader leaves after the first line
#     (pelterwick | head -n 1): the game plays on, a later line on standard
#     error still arrives, and closing the window ends it with exit code 0;
#  3. standard output and error closed: no file of the game takes their
#     place (the game plays on, nothing lands in its lock file), and SIGTERM
#     ends it with its last save.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

last_printed_points() {
    grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //'
}

# Waits until the save file holds more points than the given number.
expect_points_above() {
    local save=$1 points=$2 timeout=${3:-20} deadline
    deadline=$((SECONDS + timeout))
    until [ "$(sed -n 2p "$save" 2>/dev/null)" -gt "$points" ] 2>/dev/null; do
        e2e_alive "$GAME_PID" || e2e_fail "the game ended while it should play on"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$save stayed at $(sed -n 2p "$save") points for $timeout s"
        sleep 0.05
    done
}

# --- 1. SIGHUP -------------------------------------------------------------------
e2e_new_home hangup
SAVE_H=$(e2e_save_path "$NEW_HOME" 1)
e2e_write_save "$NEW_HOME" 1 1000 100 6
# The game gets SIGHUP's default disposition whatever the test was started with.
E2E_RUN_AS=(env --default-signal=HUP)
e2e_start_game "$NEW_HOME"
E2E_RUN_AS=()
e2e_wait_window
e2e_expect_stdout_line "Tomato Points: 1010" 30
kill -HUP "$GAME_PID"
e2e_wait_exit 20
e2e_expect_exit_code 0
last=$(last_printed_points)
e2e_expect_file "$SAVE_H" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n100\n6\n'
e2e_log "SIGHUP left the last point ($last) on disk"

# --- 2. Standard output into a pipe nobody reads after its first line ------------
e2e_new_home pipe
HOME_P=$NEW_HOME
SAVE_P=$(e2e_save_path "$HOME_P" 1)
e2e_write_save "$HOME_P" 1 1000 100 6
printf 'damaged\n' >"$(e2e_save_path "$HOME_P" 2)"
FIFO="$E2E_TMP/stdout.fifo"
mkfifo "$FIFO"
head -n 1 <"$FIFO" >"$E2E_TMP/first-line" &
HEAD_PID=$!
E2E_PIDS+=("$HEAD_PID")
E2E_RUN_AS=(bash -c 'exec "$@" >"$0"' "$FIFO")
e2e_start_game "$HOME_P"
E2E_RUN_AS=()
e2e_wait_window
deadline=$((SECONDS + 20))
while e2e_alive "$HEAD_PID"; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the reader of standard output got no first line"
    sleep 0.05
done
wait "$HEAD_PID"
[ "$(cat "$E2E_TMP/first-line")" = "Save loaded! Points: 1000, helpers: 100, speed upgrades: 6" ] ||
    e2e_fail "first line: $(cat "$E2E_TMP/first-line")"
# Each point is a line on the closed pipe; the game goes on saving them.
on_disk=$(sed -n 2p "$SAVE_P")
expect_points_above "$SAVE_P" $((on_disk + 20)) 30
e2e_log "the game played on after its standard output closed: $(sed -n 2p "$SAVE_P") points on disk"
# Slot 2 fails to load: its line goes to standard error, which still works.
# SAVES at (640, 12, 100, 44), then slot 2 in the open panel (the game
# takes the clicks in order).
e2e_click_button saves
e2e_click_button slot2
e2e_wait_exact_line "$GAME_ERR" "Save file format not recognized. Starting fresh." 10 ||
    e2e_fail "the load failure of slot 2 did not reach standard error"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
[ "$(cat "$GAME_ERR")" = "Save file format not recognized. Starting fresh.
Moved the save file that failed to load aside to $(e2e_save_path "$HOME_P" 2).bad" ] ||
    e2e_fail "stderr: $(cat "$GAME_ERR")"
# Tomatoes already in flight at the switch may still score into slot 2.
[[ "$(cat "$(e2e_save_path "$HOME_P" 2)")" =~ ^PELTERWICK_SAVE_1$'\n'[0-9]+$'\n'0$'\n'0$ ]] ||
    e2e_fail "slot 2 holds: $(cat "$(e2e_save_path "$HOME_P" 2)")"
e2e_expect_file "$(e2e_save_path "$HOME_P" 2).bad" $'damaged\n'

# --- 3. Standard output and error closed ------------------------------------------
e2e_new_home closed
HOME_C=$NEW_HOME
SAVE_C=$(e2e_save_path "$HOME_C" 1)
e2e_write_save "$HOME_C" 1 1000 100 6
E2E_RUN_AS=(bash -c 'exec "$@" >&- 2>&-' pelterwick)
e2e_start_game "$HOME_C"
E2E_RUN_AS=()
e2e_wait_window
expect_points_above "$SAVE_C" 1010 30
on_disk=$(sed -n 2p "$SAVE_C")
kill -TERM "$GAME_PID"
e2e_wait_exit 20
e2e_expect_exit_code 0
[ "$(sed -n 2p "$SAVE_C")" -ge "$on_disk" ] || e2e_fail "the last save went back to $(sed -n 2p "$SAVE_C") points"
files=$(cd "$(dirname "$SAVE_C")" && LC_ALL=C ls -A | tr '\n' ' ')
[ "$files" = "save.dat " ] || e2e_fail "the save folder holds more than the save: $files"
e2e_log "with its console closed the game played to $(sed -n 2p "$SAVE_C") points and saved at SIGTERM"

e2e_log "PASS"
