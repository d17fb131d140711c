#!/usr/bin/env bash
# What other programs leave in the save folder never costs the player a save
# or the lock. The real game:
#  1. with a folder, a link to a file, a link to nothing, a loop of links or
#     a FIFO at pelterwick.lock: it plays, and a second copy on the same home
#     is refused ("Pelterwick is already running.", exit code 1); the entry
#     is left as it was;
#  2. with save.dat a link into a folder that is not there yet (mounted
#     later): it says so at the start and starts from zero; once the folder
#     and a save in it appear, SAVE keeps that save as save.dat.bad beside
#     it, with a line naming it, and writes the game's progress;
#  3. with a save that another program renames over save.dat while the game
#     runs (a sync client): the next save keeps it the same way.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

ALREADY="Pelterwick is already running."
KEPT="Moved a save file that this game did not load or write aside to "
NOWHERE="The save file is a link to a file that cannot be reached, so the game starts fresh: "
STRANGER=$'PELTERWICK_SAVE_1\n5000\n40\n3\n'

# Waits until the current run's stderr has the exact line.
expect_stderr_line() {
    e2e_wait_exact_line "$GAME_ERR" "$1" "${2:-10}" ||
        e2e_fail "the game did not write \"$1\" on stderr within ${2:-10} s"
    e2e_log "stderr: $1"
}

# Clicks SAVE (at 540..640 x 12..56).
click_save() { e2e_click_button save; }

# --- 1. Stray entries at the lock file's name --------------------------------
for kind in folder link-to-file link-to-nothing loop fifo; do
    e2e_new_home "stray-$kind"
    folder="$NEW_HOME/.config/Pelterwick"
    lock="$folder/pelterwick.lock"
    mkdir -p "$folder"
    case $kind in
    folder) mkdir "$lock" ;;
    link-to-file) printf 'dotfiles\n' >"$NEW_HOME/elsewhere" && ln -s "$NEW_HOME/elsewhere" "$lock" ;;
    link-to-nothing) ln -s "$NEW_HOME/not/there" "$lock" ;;
    loop) ln -s pelterwick.lock.b "$lock" && ln -s pelterwick.lock "$folder/pelterwick.lock.b" ;;
    fifo) mkfifo "$lock" ;;
    esac
    before=$(stat -c %F "$lock")
    e2e_start_game "$NEW_HOME"
    e2e_wait_window
    FIRST_PID=$GAME_PID FIRST_WID=$WID FIRST_OUT=$GAME_OUT FIRST_ERR=$GAME_ERR
    saved_display=$DISPLAY
    unset DISPLAY
    e2e_start_game "$NEW_HOME"
    export DISPLAY=$saved_display
    e2e_wait_exit 20
    e2e_expect_exit_code 1
    [ "$(cat "$GAME_ERR")" = "$ALREADY" ] || e2e_fail "with $kind at the lock's name the second copy wrote: $(cat "$GAME_ERR")"
    GAME_PID=$FIRST_PID WID=$FIRST_WID GAME_OUT=$FIRST_OUT GAME_ERR=$FIRST_ERR
    e2e_alive "$GAME_PID" || e2e_fail "the first game ended"
    e2e_close_window
    e2e_wait_exit 20
    e2e_expect_exit_code 0
    [ ! -s "$GAME_ERR" ] || e2e_fail "with $kind at the lock's name the game wrote: $(cat "$GAME_ERR")"
    [ "$(stat -c %F "$lock")" = "$before" ] || e2e_fail "the $kind at the lock's name was changed"
    e2e_log "$kind at pelterwick.lock: the second copy was refused"
done

# --- 2. A link into a folder that is mounted after the start -----------------
e2e_new_home late
HOME_L=$NEW_HOME
SAVE_L=$(e2e_save_path "$HOME_L" 1)
REAL_L="$HOME_L/mnt/synced/save.dat"
mkdir -p "$(dirname "$SAVE_L")"
ln -s "$REAL_L" "$SAVE_L"
e2e_start_game "$HOME_L"
e2e_wait_window
expect_stderr_line "$NOWHERE$SAVE_L -> $REAL_L"
mkdir -p "$(dirname "$REAL_L")"
printf '%s' "$STRANGER" >"$REAL_L.part" && mv "$REAL_L.part" "$REAL_L"
click_save
expect_stderr_line "$KEPT$REAL_L.bad"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$REAL_L.bad" "$STRANGER"
e2e_expect_file "$REAL_L" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
[ -L "$SAVE_L" ] || e2e_fail "the link at $SAVE_L was replaced"
[ "$(grep -c -F "$KEPT" "$GAME_ERR")" -eq 1 ] || e2e_fail "kept more than once: $(cat "$GAME_ERR")"

# --- 3. A save renamed over save.dat while the game runs ---------------------
e2e_play synced 10 1 1
click_save
e2e_expect_stdout_line "Saved slot 1!" 10
printf '%s' "$STRANGER" >"$PLAY_SAVE.sync" && mv "$PLAY_SAVE.sync" "$PLAY_SAVE"
click_save
expect_stderr_line "$KEPT$PLAY_SAVE.bad"
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$PLAY_SAVE.bad" "$STRANGER"
e2e_expect_file "$PLAY_SAVE" $'PELTERWICK_SAVE_1\n10\n1\n1\n'
[ "$(grep -c -F "$KEPT" "$GAME_ERR")" -eq 1 ] || e2e_fail "kept more than once: $(cat "$GAME_ERR")"

e2e_log "PASS"
