#!/usr/bin/env bash
# Saves reach the disk before they count. The real game runs under strace
# with a busy save (100 kids): a point save, made by the save writer's
# thread, and the exit save, made by the main thread when the window is
# closed, each show in that thread's system calls, in this order: the save's
# text written to the temporary file, that file synced (fsync), the file
# renamed over the save, and the save's folder synced. A rename before the
# file's sync, or no folder sync after it, fails the test.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup "$@"
e2e_require_tool strace

e2e_new_home durable
SAVE=$(e2e_save_path "$NEW_HOME" 1)
FOLDER=$(dirname "$SAVE")
e2e_write_save "$NEW_HOME" 1 1000 100 6
TRACE="$E2E_TMP/trace"
# LeakSanitizer cannot work in a traced process, so the game is started
# through a wrapper that turns leak detection off; everything else is as in
# every other run.
REAL_GAME=$E2E_GAME_BIN
E2E_GAME_BIN="$E2E_TMP/pelterwick-without-leak-check"
printf '#!/bin/sh\nexec env ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0 "%s"\n' "$REAL_GAME" \
    >"$E2E_GAME_BIN"
chmod +x "$E2E_GAME_BIN"
E2E_RUN_AS=(strace -f -ff -qq -y --seccomp-bpf -o "$TRACE"
    -e trace=openat,write,fsync,fdatasync,rename,renameat,renameat2,link,linkat)
e2e_start_game "$NEW_HOME"
E2E_RUN_AS=()
e2e_wait_window 60
e2e_expect_stdout_line "Tomato Points: 1010" 60
deadline=$((SECONDS + 10))
until [ "$(sed -n 2p "$SAVE")" -ge 1010 ] 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "no point save reached $SAVE"
    sleep 0.05
done
# strace's one child is the game (the wrapper and env keep its process id).
read -r GAME_MAIN _ <"/proc/$GAME_PID/task/$GAME_PID/children"
[ -n "$GAME_MAIN" ] || e2e_fail "cannot find the traced game's process"
e2e_close_window
e2e_wait_exit 30
e2e_expect_exit_code 0
last=$(grep -F "Tomato Points: " "$GAME_OUT" | tail -n 1 | sed 's/^Tomato Points: //')
e2e_expect_file "$SAVE" "PELTERWICK_SAVE_1"$'\n'"$last"$'\n100\n6\n'

# Each thread's calls, in order: a save is complete when the write of its
# text to the temporary file is followed by the fsync of that file, the
# rename over the save and the fsync of the folder. Prints "save POINTS" for
# each complete save and "BAD ..." for a save that broke the order.
# check_thread TRACE [SAVE FOLDER [TEMP]]: the save file the renames reach,
# its folder (by default those of slot 1) and the start of its temporary
# files' names (by default the save's own name + ".tmp").
check_thread() {
    local target=${2:-$SAVE} dir=${3:-$FOLDER}
    local temp=${4:-$target.tmp}
    awk -v temp="$temp" -v save="$target" -v folder="$dir" '
        /^write\(/ && index($0, "<" temp) && index($0, ">,") {
            if (state == "renamed") print "BAD the save of " points " had no folder sync"
            match($0, /"PELTERWICK_SAVE_1\\n[0-9]+\\n/)
            points = substr($0, RSTART + 20, RLENGTH - 22)
            state = "written"; next
        }
        /^(fsync|fdatasync)\(/ && index($0, "<" temp) && !index($0, "<" folder ">)") {
            if (state == "written") state = "synced"; next
        }
        /^rename(at2?)?\(/ && index($0, "\"" temp) && index($0, "\"" save "\"") && / = 0$/ {
            if (state != "synced") print "BAD the save of " points " was renamed before its file was synced"
            state = "renamed"; next
        }
        /^(fsync|fdatasync)\(/ && index($0, "<" folder ">)") && / = 0$/ {
            if (state == "renamed") { print "save " points; state = "" }
            next
        }
        END { if (state == "renamed") print "BAD the save of " points " had no folder sync" }
    ' "$1"
}

main_saves=""
writer_saves=""
for f in "$TRACE".*; do
    tid=${f##*.}
    result=$(check_thread "$f")
    [ -n "$result" ] || continue
    ! grep -q '^BAD' <<<"$result" || e2e_fail "thread $tid: $(grep '^BAD' <<<"$result" | head -n 3)"
    if [ "$tid" = "$GAME_MAIN" ]; then main_saves=$result; else writer_saves="$writer_saves$result"$'\n'; fi
done
e2e_log "main thread: $(echo $main_saves); other threads: $(grep -c '^save' <<<"$writer_saves") complete saves"
[ "$main_saves" = "save $last" ] || e2e_fail "the main thread's complete saves: \"$main_saves\", expected the exit save of $last"
grep -q '^save 10[0-9][0-9]' <<<"$writer_saves" || e2e_fail "no complete point save by the save writer's thread"

# --- Through a link: the folder synced is the one the file lies in -----------
# save.dat is a link into another folder (a synced one, say): the save is
# written beside the file the link leads to, under a name of the game's own,
# renamed over it, and that folder is synced, not the folder of the link.
e2e_new_home linked
SAVE_K=$(e2e_save_path "$NEW_HOME" 1)
SYNCED="$NEW_HOME/synced"
mkdir -p "$(dirname "$SAVE_K")" "$SYNCED"
printf 'PELTERWICK_SAVE_1\n7\n0\n0\n' >"$SYNCED/real.dat"
ln -s "$SYNCED/real.dat" "$SAVE_K"
TRACE="$E2E_TMP/trace-linked"
E2E_RUN_AS=(strace -f -ff -qq -y --seccomp-bpf -o "$TRACE"
    -e trace=openat,write,fsync,fdatasync,rename,renameat,renameat2,link,linkat)
e2e_start_game "$NEW_HOME"
E2E_RUN_AS=()
e2e_wait_window 60
e2e_expect_stdout_line "Save loaded! Points: 7, helpers: 0, speed upgrades: 0" 30
read -r GAME_MAIN _ <"/proc/$GAME_PID/task/$GAME_PID/children"
[ -n "$GAME_MAIN" ] || e2e_fail "cannot find the traced game's process"
e2e_close_window
e2e_wait_exit 30
e2e_expect_exit_code 0
[ -L "$SAVE_K" ] || e2e_fail "the link was replaced"
e2e_expect_file "$SYNCED/real.dat" $'PELTERWICK_SAVE_1\n7\n0\n0\n'
result=$(check_thread "$TRACE.$GAME_MAIN" "$SYNCED/real.dat" "$SYNCED" "$SYNCED/real.dat.pelterwick-")
[ "$result" = "save 7" ] || e2e_fail "the exit save through the link: \"$result\", expected a complete save of 7"
e2e_log "through the link: $result, its folder $SYNCED synced"

e2e_log "PASS"
