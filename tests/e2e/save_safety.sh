#!/usr/bin/env bash
# Saves that are never lost or misreported. Four runs of the real game:
#  1. as an ordinary user (nobody, when the test runs as root), with a save
#     the player cannot read and a stale temporary file of another user: the
#     load names the file and the reason, the game starts at zero, and SAVE
#     keeps the old file as save.dat.bad before it writes the new one;
#  2. a FIFO where the save belongs: start-up does not wait on it;
#  3. a file where the save folder belongs: the game says that it runs
#     unlocked, SAVE and NEW SAVE print their failure and no word of
#     success, and the failed last save makes the exit code 1;
#  4. a busy game with 100 kids, its point saves made by the save writer:
#     the file follows the game while it runs, and SIGTERM ends with the last
#     point on disk.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"

# Waits until the current run's stderr has the exact line.
expect_stderr_line() {
    e2e_wait_exact_line "$GAME_ERR" "$1" "${2:-10}" ||
        e2e_fail "the game did not write \"$1\" on stderr within ${2:-10} s"
    e2e_log "stderr: $1"
}

# --- 1. An unreadable save and a stale temporary file, as an ordinary user ---
e2e_new_home unreadable
HOME_U=$NEW_HOME
GAME_DIR_U=""
SAVE_U=$(e2e_save_path "$HOME_U" 1)
e2e_write_save "$HOME_U" 1 500 3 2
printf 'left by a run under sudo\n' >"$SAVE_U.tmp"
if [ "$(id -u)" -eq 0 ]; then
    # The ordinary user must reach its home folder inside the scratch folder.
    chmod o+x "$E2E_TMP"
    chown -R nobody "$HOME_U"
    chown root "$SAVE_U.tmp"  # the stale file stays root's: nobody cannot open it
    # The libraries the game was linked with may live in root's own folders;
    # copies of them go where nobody can read them.
    libdir="$E2E_TMP/lib"
    mkdir -p "$libdir"
    ldd "$E2E_GAME_BIN" | awk '$1 ~ /^libSDL3/ && $3 ~ /^\// { print $1, $3 }' |
        while read -r soname path; do cp -L "$path" "$libdir/$soname"; done
    chmod -R a+rX "$libdir"
    # So are the game and its assets, whatever the umask of the build was.
    cp -r "$E2E_GAME_DIR" "$E2E_TMP/game-for-nobody"
    chmod -R a+rX "$E2E_TMP/game-for-nobody"
    GAME_DIR_U="$E2E_TMP/game-for-nobody"
    E2E_RUN_AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
        env LD_LIBRARY_PATH="$libdir")
fi
chmod 600 "$SAVE_U.tmp"
chmod 000 "$SAVE_U"
GAME_BIN_SAVED=$E2E_GAME_BIN
E2E_GAME_BIN="${GAME_DIR_U:-$E2E_GAME_DIR}/$(basename "$E2E_GAME_BIN")"
e2e_start_game "$HOME_U" "${GAME_DIR_U:-$E2E_GAME_DIR}"
e2e_wait_window
E2E_RUN_AS=()
E2E_GAME_BIN=$GAME_BIN_SAVED
[ "$(stat -c %u "/proc/$GAME_PID")" != 0 ] || [ "$(id -u)" -ne 0 ] || e2e_fail "the game runs as root"
expect_stderr_line "Load failed: $SAVE_U: Permission denied" 10
grep -q -F "Save loaded!" "$GAME_OUT" && e2e_fail "a save was loaded from a file the player cannot read"
e2e_no_kid_at "$SHOT" 35 || e2e_fail "a kid stands at the bottom edge although nothing was loaded"
# SAVE at (530, 12, 100, 44).
e2e_click_button save
e2e_expect_stdout_line "Saved slot 1!" 5
expect_stderr_line "Moved the save file that failed to load aside to $SAVE_U.bad" 1
e2e_expect_file "$SAVE_U.bad" $'PELTERWICK_SAVE_1\n500\n3\n2\n'
e2e_expect_file "$SAVE_U" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
e2e_expect_file "$SAVE_U.bad" $'PELTERWICK_SAVE_1\n500\n3\n2\n'
e2e_expect_file "$SAVE_U" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
[ ! -e "$SAVE_U.tmp" ] || e2e_fail "the stale temporary file is still there"
n=$(grep -c -E '^(Save|Load|Moved|Could|Save file)' "$GAME_ERR")
[ "$n" -eq 2 ] || e2e_fail "stderr holds $n save lines, expected the load failure and the move: $(cat "$GAME_ERR")"

# --- 2. A FIFO where the save belongs ---------------------------------------
e2e_new_home fifo
HOME_F=$NEW_HOME
SAVE_F=$(e2e_save_path "$HOME_F" 1)
mkdir -p "$(dirname "$SAVE_F")"
mkfifo "$SAVE_F"
e2e_start_game "$HOME_F"
e2e_wait_window 30
expect_stderr_line "Load failed: $SAVE_F: not a regular file" 5
e2e_close_window
e2e_wait_exit 20
e2e_expect_exit_code 0
[ -p "$SAVE_F.bad" ] || e2e_fail "the FIFO was not kept aside as $SAVE_F.bad"
e2e_expect_file "$SAVE_F" $'PELTERWICK_SAVE_1\n0\n0\n0\n'

# --- 3. A file where the save folder belongs ---------------------------------
e2e_new_home nofolder
HOME_N=$NEW_HOME
mkdir -p "$HOME_N/.config"
printf 'not a folder\n' >"$HOME_N/.config/Pelterwick"
e2e_start_game "$HOME_N"
e2e_wait_window
e2e_click_button save
e2e_expect_stderr_prefix "Save failed: " 5
# SAVES at (640, 12, 100, 44), then NEW SAVE at (320, 333, 320, 42).
e2e_click_button saves
e2e_click_button new_save
deadline=$((SECONDS + 5))
until [ "$(grep -c '^Save failed: ' "$GAME_ERR")" -ge 2 ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "NEW SAVE did not report its failed save"
    sleep 0.05
done
[ ! -s "$GAME_OUT" ] || e2e_fail "success reported after failed saves: $(cat "$GAME_OUT")"
e2e_close_window
e2e_wait_exit 20
# The last save failed too, and the exit code says so.
e2e_expect_exit_code 1
[ ! -s "$GAME_OUT" ] || e2e_fail "success reported after failed saves: $(cat "$GAME_OUT")"
UNLOCKED="The save folder cannot be locked, so the game runs unlocked: $HOME_N/.config/Pelterwick: "
e2e_has_line_prefix "$GAME_ERR" "$UNLOCKED" || e2e_fail "the game did not say that it runs unlocked"
[ "$(head -n 1 "$GAME_ERR" | grep -c -F -- "$UNLOCKED")" -eq 1 ] || e2e_fail "the unlocked line came not first"
n=$(tail -n +2 "$GAME_ERR" | grep -c -v '^Save failed: ')
[ "$n" -eq 0 ] || e2e_fail "stderr holds other lines than the failures: $(tail -n +2 "$GAME_ERR" | grep -v '^Save failed: ')"
[ "$(cat "$HOME_N/.config/Pelterwick")" = "not a folder" ] || e2e_fail "the file in the folder's place changed"

# --- 4. A busy game: the writer keeps the file close, SIGTERM saves the last --
e2e_play busy 1000 100 6
SAVE_B=$PLAY_SAVE
e2e_expect_stdout_line "Tomato Points: 1100" 60
# While the game runs, the file follows its points: a total printed now is
# on disk within a moment.
printed=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
deadline=$((SECONDS + 3))
until [ "$(sed -n 2p "$SAVE_B")" -ge "$printed" ] 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] ||
        e2e_fail "$SAVE_B holds $(sed -n 2p "$SAVE_B") points 3 s after \"Tomato Points: $printed\""
    sleep 0.05
done
e2e_log "the file reached $printed points while the game ran"
# A few more points, then SIGTERM.
e2e_expect_stdout_line "Tomato Points: $((printed + 20))" 30
kill -TERM "$GAME_PID"
e2e_wait_exit 20
e2e_expect_exit_code 0
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$SAVE_B" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n100\n6\n'
e2e_log "SIGTERM left the last point ($last) on disk"
! grep -q -E '^(Save|Load) failed: ' "$GAME_ERR" || e2e_fail "a save failed in a busy run: $(grep -E '^(Save|Load) failed: ' "$GAME_ERR" | head -n 3)"

e2e_log "PASS"
