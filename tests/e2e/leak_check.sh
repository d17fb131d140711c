#!/usr/bin/env bash
# The leak check of the end-to-end runs, on the game's own start-up, loop and
# shutdown (leaky_game.cpp) in a real window, closed as a window manager
# closes it. The graphics and desktop libraries keep memory of their own
# until exit: without a leak of the game the run passes all the same. With
# one block lost by the game's own code the check fails and names that block,
# and the game's exit code stays its own. A leak check that cannot run at all
# is named as such.
#
#   bash leak_check.sh GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS LEAKY_GAME
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
LEAKY_GAME=$5
e2e_setup "$1" "$2" "$3" "$4"
E2E_GAME_BIN=$(realpath -e "$LEAKY_GAME") || e2e_fail "no leaky game at $LEAKY_GAME"
leaked_bytes=256  # 64 ints

# Runs the game once, closes its window and waits for it to end with 0.
play_once() {
    e2e_new_home "$1"
    e2e_start_game "$NEW_HOME"
    e2e_wait_window
    e2e_close_window
    e2e_wait_exit 30
    [ "$GAME_RC" = 0 ] || e2e_fail "the game ended with exit code $GAME_RC, expected 0"
}

# 1. No leak of the game: whatever the platform keeps, the run passes.
play_once clean
e2e_expect_exit_code 0
e2e_log "without a leak of its own the run passes"

# 2. One block lost by the game's code.
E2E_RUN_AS=(env PELTERWICK_LEAK_ONE_BLOCK=1)
play_once leaking
E2E_RUN_AS=()
if verdict=$(e2e_judge_leaks "$E2E_RUN" 2>&1); then
    e2e_fail "the leak check passed a run in which the game lost a block: $verdict"
fi
printf '%s\n' "$verdict" | grep -q "^Direct leak of $leaked_bytes byte(s) in 1 object(s)" ||
    e2e_fail "the check did not report the lost block of $leaked_bytes bytes: $verdict"
printf '%s\n' "$verdict" | grep -q 'leaky_game[.]cpp' ||
    e2e_fail "the report does not point at the line that lost the block: $verdict"
unforgiven=$(printf '%s\n' "$verdict" | grep -c '^Direct leak of \|^Indirect leak of ')
[ "$unforgiven" -eq 1 ] || e2e_fail "expected the game's one leak, the check failed on $unforgiven: $verdict"
e2e_log "the block lost by the game fails the check: $(printf '%s\n' "$verdict" | grep -m1 'leaky_game[.]cpp')"
# Checked: this run's report must not fail the final look at every run.
rm -f "$E2E_SAN_DIR/run$E2E_RUN".*

# 3. A leak check that cannot run: under ptrace LeakSanitizer ends the game
# with a fatal error and exit code 1, and reports no leak. The judge names
# that report instead of taking the run for a clean one.
e2e_require_tool strace
e2e_new_home traced
E2E_RUN_AS=(strace -f -qq -o /dev/null)
e2e_start_game "$NEW_HOME"
E2E_RUN_AS=()
e2e_wait_window
e2e_close_window
e2e_wait_exit 30
e2e_judge_leaks "$E2E_RUN" quiet || e2e_fail "the traced run reported leaks"
errors=$(e2e_sanitizer_errors) || e2e_fail "the judge found nothing wrong with a run whose leak check failed (exit code $GAME_RC)"
grep -q 'LeakSanitizer has encountered a fatal error' <<<"$errors" || e2e_fail "not the leak check's fatal error: $errors"
e2e_log "a leak check that could not run is named: $errors (exit code $GAME_RC)"
rm -f "$E2E_SAN_DIR/run$E2E_RUN".*

e2e_log "PASS"
