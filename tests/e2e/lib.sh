# Shared helpers for the end-to-end tests: each test script sources this file
# and calls e2e_setup with its command-line arguments:
#
#   bash SCRIPT GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS
#
# GAME_DIR is the staged game folder (the executable and its four assets),
# GAME_BINARY the game executable, XCLOSE the helper that sends
# WM_DELETE_WINDOW to a window, PPM_PIXELS the helper that lists the pixels
# of a rectangle of a screenshot.
#
# Every test gets its own X server (Xvfb picks a free display number), its own
# scratch folder with fresh home directories, and runs the real game binary in
# a real X window, driven by real pointer input through xdotool (XTEST).
# Everything started here is recorded by process id and ended by that id when
# the script exits, whether it passes or fails.

set -u

E2E_SCREEN_W=1280
E2E_SCREEN_H=800
# The display scale the game is expected at, in percent: what Xft.dpi in
# the X server's resource database says (96 dpi is 100%). Window
# coordinates are device pixels, so e2e_px turns the game's logical pixels
# into them.
E2E_SCALE_PCT=100
E2E_NAME=$(basename "${BASH_SOURCE[1]:-$0}" .sh)
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_TMP=""
E2E_SAN_DIR=""  # the sanitizer reports of every run
E2E_PIDS=()     # everything started here that may still be running
E2E_RUN=0       # number of game runs so far; names their output files
GAME_PID=""
E2E_RUN_AS=()   # a command the game is started through, e.g. setpriv to another user
GAME_OUT=""
GAME_ERR=""
GAME_RC=""
WID=""

e2e_log() { printf -- '-- [%s] %s\n' "$E2E_NAME" "$*"; }

# Prints the tail of the current game run's console output.
e2e_dump_game_output() {
    if [ -n "$GAME_OUT" ] && [ -f "$GAME_OUT" ]; then
        printf -- '---- game stdout (%s), last 40 lines ----\n' "$GAME_OUT" >&2
        tail -n 40 "$GAME_OUT" >&2
    fi
    if [ -n "$GAME_ERR" ] && [ -f "$GAME_ERR" ]; then
        printf -- '---- game stderr (%s), last 60 lines ----\n' "$GAME_ERR" >&2
        tail -n 60 "$GAME_ERR" >&2
    fi
}

e2e_fail() {
    printf 'FAIL [%s]: %s\n' "$E2E_NAME" "$*" >&2
    e2e_dump_game_output
    exit 1
}

# A tool the tests need is missing. The test set-up installs every one of
# them, so this is a failure, not a reason to skip.
e2e_missing() {
    printf 'MISSING [%s]: %s (tools/setup-deps.sh test installs it)\n' "$E2E_NAME" "$*" >&2
    exit 1
}

# True while the process runs. A finished child that has not been reaped yet
# is a zombie and still answers kill -0, so the state letter is read instead.
e2e_alive() {
    local pid=$1 state
    [ -r "/proc/$pid/stat" ] || return 1
    state=$(sed -e 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != "Z" ] && [ "$state" != "X" ]
}

# The points of the whole save file at path ("" when it is none).
e2e_save_points() {
    awk 'NR == 1 && $0 != "PELTERWICK_SAVE_1" { exit } NR == 2 { p = $0 } END { if (NR == 4) print p }' "$1" 2>/dev/null
}

# True while a thread of the process waits in a write into a full pipe.
e2e_waits_in_pipe() {
    local task
    for task in /proc/"$1"/task/*; do
        case $(cat "$task/wchan" 2>/dev/null) in *pipe_write*) return 0 ;; esac
    done
    return 1
}

# Ends one process that this script started: SIGTERM, then SIGKILL after 3 s.
e2e_stop_pid() {
    local pid=$1 i
    e2e_alive "$pid" || { wait "$pid" 2>/dev/null; return 0; }
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 30; i++)); do
        e2e_alive "$pid" || break
        sleep 0.1
    done
    e2e_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

e2e_cleanup() {
    local rc=$? i errors
    trap - EXIT INT TERM
    # Newest first: the game before the X server it talks to.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        e2e_stop_pid "${E2E_PIDS[i]}"
    done
    # Every run's reports, also of runs that a test did not check itself
    # (a game ended here at the end of a passing test).
    if [ "$rc" -eq 0 ]; then
        for ((i = 1; i <= E2E_RUN; i++)); do
            if errors=$(e2e_sanitizer_errors "$i") || ! e2e_judge_leaks "$i" quiet; then
                printf 'FAIL [%s]: a sanitizer reported an error or a leak of the game in run %s\n' "$E2E_NAME" "$i" >&2
                [ -z "$errors" ] || printf '%s\n' "$errors" | head -n 5 >&2
                rc=1
            fi
        done
    fi
    if [ -n "$E2E_TMP" ] && [ -d "$E2E_TMP" ]; then
        if [ "$rc" -ne 0 ] && [ -n "${E2E_KEEP_ON_FAILURE:-}" ]; then
            echo "-- scratch folder kept: $E2E_TMP" >&2
        else
            rm -rf "$E2E_TMP"
        fi
    fi
    exit "$rc"
}

e2e_require_tool() {
    command -v "$1" >/dev/null 2>&1 || e2e_missing "$1 is not installed"
}

# Arguments: GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS.
e2e_setup() {
    [ $# -ge 4 ] || e2e_fail "usage: $0 GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS"
    E2E_GAME_DIR=$(cd "$1" && pwd) || e2e_fail "no game folder at $1"
    E2E_GAME_BIN=$(realpath -e "$2") || e2e_fail "no game executable at $2"
    E2E_XCLOSE=$(realpath -e "$3") || e2e_fail "no xclose executable at $3"
    E2E_PPM_PIXELS=$(realpath -e "$4") || e2e_fail "no ppm_pixels executable at $4"
    [ -x "$E2E_GAME_BIN" ] || e2e_fail "no game executable at $E2E_GAME_BIN"
    [ -x "$E2E_XCLOSE" ] || e2e_fail "no xclose executable at $E2E_XCLOSE"
    [ -x "$E2E_PPM_PIXELS" ] || e2e_fail "no ppm_pixels executable at $E2E_PPM_PIXELS"
    local asset
    for asset in ComicNeue-Regular.otf bobidle.png bobeat.png tomato-splat.gif; do
        [ -f "$E2E_GAME_DIR/$asset" ] || e2e_fail "the staged game folder lacks $asset"
    done

    e2e_require_tool Xvfb
    e2e_require_tool xdotool
    [ -x /usr/bin/import ] || e2e_missing "ImageMagick's import is not installed"
    # /usr/local/bin/convert may be a stand-in: always the real one.
    [ -x /usr/bin/convert ] || e2e_missing "ImageMagick's convert is not installed"
    E2E_CONVERT=/usr/bin/convert
    E2E_IMPORT=/usr/bin/import

    # The game writes its console lines through the C library without
    # flushing; into a file they would stay buffered until exit. coreutils'
    # stdbuf library makes stdout line-buffered without touching the game.
    E2E_STDBUF_LIB=""
    local candidate
    for candidate in /usr/libexec/coreutils/libstdbuf.so /usr/lib/coreutils/libstdbuf.so \
                     /usr/local/libexec/coreutils/libstdbuf.so; do
        [ -f "$candidate" ] && { E2E_STDBUF_LIB=$candidate; break; }
    done
    [ -n "$E2E_STDBUF_LIB" ] || e2e_missing "coreutils' libstdbuf.so not found"
    E2E_PRELOAD=$E2E_STDBUF_LIB
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pelterwick-e2e-$E2E_NAME.XXXXXX") || e2e_fail "mktemp failed"
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # Sanitizer reports go to files of their own, one per run, in a folder
    # every user may write (some runs are another user's), so that the game's
    # stderr holds its own lines only.
    E2E_SAN_DIR="$E2E_TMP/sanitizer"
    mkdir -p "$E2E_SAN_DIR" && chmod 1777 "$E2E_SAN_DIR" || e2e_fail "cannot create $E2E_SAN_DIR"
    # A sanitizer build gets the sanitizer runtime first among the preloaded
    # libraries, then the leak check (leak_check.c), copied where any user can
    # read it: a build folder in a private home is not.
    local asan
    asan=$(ldd "$E2E_GAME_BIN" 2>/dev/null | awk '$1 ~ /^libasan\.so/ { print $3; exit }')
    if [ -n "$asan" ]; then
        [ -f "${PELTERWICK_E2E_LEAK_CHECK:-}" ] ||
            e2e_fail "a sanitizer build needs PELTERWICK_E2E_LEAK_CHECK, the leak check library (set by CTest)"
        mkdir -p "$E2E_TMP/preload" && cp "$PELTERWICK_E2E_LEAK_CHECK" "$E2E_TMP/preload/" &&
            chmod -R a+rX "$E2E_TMP/preload" || e2e_fail "cannot copy the leak check library"
        E2E_PRELOAD="$asan:$E2E_TMP/preload/$(basename "$PELTERWICK_E2E_LEAK_CHECK"):$E2E_STDBUF_LIB"
    fi

    e2e_start_xvfb
}

# A length or position in the game's logical pixels, in the window's
# pixels at the current scale (rounded down, as the renderer places it).
e2e_px() { printf '%s\n' $(($1 * E2E_SCALE_PCT / 100)); }

# Sets the X server's Xft.dpi, which SDL reads as the display's scale when
# the game starts (192 is 200%), and the scale the checks here expect.
# Needs xrdb (x11-xserver-utils). e2e_set_dpi DPI
e2e_set_dpi() {
    local dpi=$1
    e2e_require_tool xrdb
    printf 'Xft.dpi: %s\n' "$dpi" | xrdb -merge - || e2e_fail "xrdb could not set Xft.dpi to $dpi"
    xrdb -query | grep -qx "Xft.dpi:[[:space:]]*$dpi" || e2e_fail "the X server does not hold Xft.dpi $dpi: $(xrdb -query)"
    E2E_SCALE_PCT=$((dpi * 100 / 96))
    e2e_log "Xft.dpi $dpi: the display at $E2E_SCALE_PCT%"
}

# Starts a private X server; Xvfb itself picks a free display number and
# writes it to the file descriptor given with -displayfd once it is ready.
e2e_start_xvfb() {
    local displayfile="$E2E_TMP/xvfb.display" deadline pid
    : >"$displayfile"
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" -nolisten tcp -noreset \
        3>"$displayfile" >"$E2E_TMP/xvfb.log" 2>&1 </dev/null &
    pid=$!
    E2E_PIDS+=("$pid")
    E2E_XVFB_PID=$pid
    deadline=$((SECONDS + 20))
    while ! grep -q '^[0-9][0-9]*$' "$displayfile" 2>/dev/null; do
        e2e_alive "$pid" || { cat "$E2E_TMP/xvfb.log" >&2; e2e_fail "Xvfb did not start"; }
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "Xvfb reported no display within 20 s"
        sleep 0.1
    done
    export DISPLAY=":$(head -n 1 "$displayfile")"
    unset XAUTHORITY
    e2e_log "Xvfb (pid $pid) on display $DISPLAY"
    # A script that sets E2E_DPI before e2e_setup gets a display at that scale.
    [ -z "${E2E_DPI:-}" ] || e2e_set_dpi "$E2E_DPI"
}

# Makes a fresh, empty home directory; its path goes to NEW_HOME.
e2e_new_home() {
    NEW_HOME="$E2E_TMP/home-$1"
    rm -rf "$NEW_HOME"
    mkdir -p "$NEW_HOME" || e2e_fail "cannot create $NEW_HOME"
}

# Makes a working folder holding the staged game files except those named,
# as symbolic links; its path goes to WORK_DIR.
e2e_game_dir_without() {
    local dir="$E2E_TMP/game-without" f name skip
    for name in "$@"; do dir="$dir-$name"; done
    rm -rf "$dir"
    mkdir -p "$dir" || e2e_fail "cannot create $dir"
    for f in "$E2E_GAME_DIR"/*; do
        name=$(basename "$f")
        skip=0
        for n in "$@"; do [ "$name" = "$n" ] && skip=1; done
        [ "$skip" -eq 1 ] || ln -s "$f" "$dir/$name"
    done
    for name in "$@"; do [ ! -e "$dir/$name" ] || e2e_fail "could not leave $name out"; done
    WORK_DIR=$dir
}

# Path of the save file of a slot under a home directory.
e2e_save_path() {
    local home=$1 slot=$2
    if [ "$slot" -eq 1 ]; then
        printf '%s/.config/Pelterwick/save.dat\n' "$home"
    else
        printf '%s/.config/Pelterwick/save-slot-%s.dat\n' "$home" "$slot"
    fi
}

# Writes a save file: e2e_write_save HOME SLOT POINTS HELPERS UPGRADES
e2e_write_save() {
    local path
    path=$(e2e_save_path "$1" "$2")
    mkdir -p "$(dirname "$path")" || e2e_fail "cannot create $(dirname "$path")"
    printf 'PELTERWICK_SAVE_1\n%s\n%s\n%s\n' "$3" "$4" "$5" >"$path" || e2e_fail "cannot write $path"
}

# Fails unless the file holds exactly the expected bytes.
e2e_expect_file() {
    local path=$1 expected=$2 actual
    [ -f "$path" ] || e2e_fail "expected a file at $path; there is none"
    if ! printf '%s' "$expected" | cmp -s - "$path"; then
        actual=$(od -c "$path" | head -n 10)
        e2e_fail "$path does not hold the expected bytes
expected: $(printf '%s' "$expected" | od -c | head -n 10)
actual:   $actual"
    fi
}

# Starts the game: e2e_start_game HOME [WORKDIR]
# WORKDIR (default: the staged game folder) is the working directory, where
# the game finds its assets. Sets GAME_PID, GAME_OUT and GAME_ERR. Standard
# output goes to a file of the run, or to E2E_STDOUT where that is set (a
# FIFO, say).
e2e_start_game() {
    local home=$1 workdir=${2:-$E2E_GAME_DIR}
    E2E_RUN=$((E2E_RUN + 1))
    GAME_OUT=${E2E_STDOUT:-"$E2E_TMP/run$E2E_RUN.stdout"}
    GAME_ERR="$E2E_TMP/run$E2E_RUN.stderr"
    GAME_RC=""
    WID=""
    # LeakSanitizer checks at exit (from leak_check.c) with every frame
    # naming its module; e2e_judge_leaks reads the report.
    local log="$E2E_SAN_DIR/run$E2E_RUN"
    (
        cd "$workdir" || exit 126
        exec ${E2E_RUN_AS[@]+"${E2E_RUN_AS[@]}"} env HOME="$home" SDL_VIDEO_DRIVER=x11 \
            LD_PRELOAD="$E2E_PRELOAD" _STDBUF_O=L _STDBUF_E=L \
            ASAN_OPTIONS="detect_leaks=1:leak_check_at_exit=0:halt_on_error=1:abort_on_error=0:print_summary=1:log_path=$log:stack_trace_format='$E2E_FRAME_FORMAT'" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$log" \
            "$E2E_GAME_BIN"
    ) >"$GAME_OUT" 2>"$GAME_ERR" </dev/null &
    GAME_PID=$!
    E2E_PIDS+=("$GAME_PID")
    e2e_log "run $E2E_RUN: game started (pid $GAME_PID) in $workdir"
}

# The start every game-play script shares: a new home whose slot 1 holds
# the given progress, the game started in it, its first frame shown and its
# save loaded. Sets PLAY_HOME and PLAY_SAVE (slot 1's file) besides what
# e2e_start_game and e2e_wait_window set.
# e2e_play NAME POINTS HELPERS UPGRADES
e2e_play() {
    e2e_new_home "$1"
    PLAY_HOME=$NEW_HOME
    PLAY_SAVE=$(e2e_save_path "$PLAY_HOME" 1)
    e2e_write_save "$PLAY_HOME" 1 "$2" "$3" "$4"
    e2e_start_game "$PLAY_HOME"
    e2e_wait_window
    e2e_expect_stdout_line "Save loaded! Points: $2, helpers: $3, speed upgrades: $4" 10
}

# Waits for the game's window (title exactly "Pelterwick", mapped) to show a
# drawn frame: the white background above Bob and the pink HUD text in the
# top-left corner. Sets WID, and SHOT to that first screenshot.
# The window is looked up afresh on every try: SDL replaces the window it
# first maps with a new one when it sets up the OpenGL renderer, so the first
# window seen is not always the one that the game draws into. A capture that
# catches the first window just as it is destroyed can hang (import grabs
# the server and waits for an event that never comes), so each capture here
# gets a short time limit and is simply tried again.
e2e_wait_window() {
    local timeout=${1:-30} deadline ids path="$E2E_TMP/first-frame-$E2E_RUN.ppm" n
    deadline=$((SECONDS + timeout))
    while :; do
        ids=$(xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null)
        if [ "$(printf '%s\n' "$ids" | grep -c .)" -eq 1 ] &&
            timeout -k 1 5 "$E2E_IMPORT" -silent -window "$ids" -depth 8 "ppm:$path" 2>/dev/null &&
            [ "$(e2e_pixel "$path" "$(e2e_px 480)" "$(e2e_px 110)")" = "255,255,255" ]; then
            n=$(e2e_count "$path" "$(e2e_px 15)" "$(e2e_px 12)" "$(e2e_px 185)" "$(e2e_px 20)" 'r > g + 60 && r > b + 40')
            if [ "$n" -gt 0 ] 2>/dev/null; then
                WID=$ids
                SHOT=$path
                e2e_keep_shot "$path" "first-frame-$E2E_RUN"
                e2e_log "window $WID shows its first frame"
                return 0
            fi
        fi
        e2e_alive "$GAME_PID" || e2e_fail "the game ended before its window showed a frame"
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "no window named Pelterwick showed a drawn frame within $timeout s (windows: ${ids:-none})"
        sleep 0.05
    done
}

# Window size as "WIDTHxHEIGHT".
e2e_window_size() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    printf '%sx%s\n' "$WIDTH" "$HEIGHT"
}

# Presses and releases a mouse button at window coordinates (default: left).
e2e_click() {
    local x=$1 y=$2 button=${3:-1}
    xdotool mousemove --window "$WID" "$x" "$y" click "$button" ||
        e2e_fail "xdotool could not click at ($x, $y)"
}

# Where a click on one of the game's buttons lands: the button's centre, by
# the layout's rules (ui/layout.h), in a window W x H (default 960 x 540).
# Prints "x y". Names: save, saves, shop (the top buttons), hire_kid,
# more_kids, speed_up (the shop's), slot1 ... slot9 and new_save (the
# save-slot panel's).
e2e_button() {
    local name=$1 w=${2:-960} h=${3:-540} n
    case $name in
    save) echo "$((w - 430 + 50)) 34" ;;
    saves) echo "$((w - 320 + 50)) 34" ;;
    shop) echo "$((w - 150 + 67)) 34" ;;
    hire_kid) echo "$((w / 2)) $((h / 2 - 43))" ;;
    more_kids) echo "$((w / 2)) $((h / 2 + 3))" ;;
    speed_up) echo "$((w / 2)) $((h / 2 + 49))" ;;
    slot[1-9])
        n=${name#slot}
        echo "$((w / 2 - 110 + 108 * ((n - 1) % 3))) $((h / 2 - 72 + 48 * ((n - 1) / 3)))" ;;
    new_save) echo "$((w / 2)) $((h / 2 + 84))" ;;
    *) e2e_fail "no button called $name" ;;
    esac
}

# Clicks the named button (see e2e_button) of the 960 x 540 window, with
# the left mouse button unless another is given.
e2e_click_button() {
    local xy
    xy=$(e2e_button "$1") || exit 1
    # shellcheck disable=SC2086  # "x y" is two words on purpose
    e2e_click $xy "${2:-1}"
}

# Number of stdout lines of the current run that contain the text.
e2e_count_lines() {
    local n
    n=$(grep -c -F -- "$1" "$GAME_OUT" 2>/dev/null) || true
    printf '%s\n' "${n:-0}"
}

# Waits until the file has a line that equals the text exactly; returns 1 on
# timeout. e2e_wait_exact_line FILE TEXT TIMEOUT_SECONDS
e2e_wait_exact_line() {
    local file=$1 text=$2 timeout=${3:-10} deadline
    deadline=$((SECONDS + timeout))
    while ! grep -q -x -F -- "$text" "$file" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
    return 0
}

# Fails unless the current run prints the exact line on stdout in time.
e2e_expect_stdout_line() {
    e2e_wait_exact_line "$GAME_OUT" "$1" "${2:-10}" ||
        e2e_fail "the game did not print \"$1\" on stdout within ${2:-10} s"
    e2e_log "stdout: $1"
}

# True when the file has a line that starts with the text.
e2e_has_line_prefix() {
    awk -v p="$2" 'index($0, p) == 1 { found = 1 } END { exit !found }' "$1" 2>/dev/null
}

# Fails unless the current run's stderr gets a line starting with the text.
e2e_expect_stderr_prefix() {
    local prefix=$1 timeout=${2:-10} deadline
    deadline=$((SECONDS + timeout))
    while ! e2e_has_line_prefix "$GAME_ERR" "$prefix"; do
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "the game did not write a line starting with \"$prefix\" on stderr within $timeout s"
        sleep 0.05
    done
    e2e_log "stderr: $(awk -v p="$prefix" 'index($0, p) == 1 { print; exit }' "$GAME_ERR")"
}

# Takes a screenshot of the game window into $E2E_TMP/NAME.ppm; its path goes
# to SHOT. When E2E_SHOT_DIR is set, a PNG copy is kept there for inspection.
e2e_shot() {
    local path="$E2E_TMP/$1.ppm"
    timeout -k 1 30 "$E2E_IMPORT" -silent -window "$WID" -depth 8 "ppm:$path" 2>"$E2E_TMP/import.log" ||
        e2e_fail "import could not capture window $WID: $(cat "$E2E_TMP/import.log")"
    "$E2E_PPM_PIXELS" "$path" 0 0 1 1 >/dev/null || e2e_fail "the screenshot $path cannot be read"
    e2e_keep_shot "$path" "$1"
    SHOT=$path
}

# Takes screenshots NAME until CHECK SHOT [ARGS...] holds, and fails with
# WHAT when it does not within the timeout. SHOT is the one that passed.
# e2e_wait_shot NAME TIMEOUT WHAT CHECK [ARGS...]
e2e_wait_shot() {
    local name=$1 timeout=$2 what=$3 check=$4 deadline
    shift 4
    deadline=$((SECONDS + timeout))
    while :; do
        e2e_shot "$name"
        "$check" "$SHOT" "$@" && return 0
        e2e_alive "$GAME_PID" || e2e_fail "the game ended while waiting: $what"
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$what (not within $timeout s; last screenshot $(basename "$SHOT"))"
        sleep 0.05
    done
}

# Keeps a PNG copy of a screenshot in E2E_SHOT_DIR, when that is set.
e2e_keep_shot() {
    if [ -n "${E2E_SHOT_DIR:-}" ]; then
        mkdir -p "$E2E_SHOT_DIR" && "$E2E_CONVERT" "$1" "png:$E2E_SHOT_DIR/$E2E_NAME-$2.png"
    fi
}

# Prints the pixels of a rectangle as "x y r g b" lines (8 bits per channel,
# window coordinates). e2e_pixels SHOT X Y W H
e2e_pixels() {
    "$E2E_PPM_PIXELS" "$@"
}

# One pixel as "r,g,b" ("error" when it cannot be read).
e2e_pixel() {
    local v
    v=$(set -o pipefail; e2e_pixels "$1" "$2" "$3" 1 1 | awk '{ print $3 "," $4 "," $5 }') || v=error
    printf '%s\n' "$v"
}

# Counts the pixels of a rectangle that satisfy an awk condition on r, g, b
# (and x, y). e2e_count SHOT X Y W H CONDITION
# Prints "error" when the pixels cannot be read, which no numeric test accepts.
e2e_count() {
    local n
    n=$(set -o pipefail; e2e_pixels "$1" "$2" "$3" "$4" "$5" |
        awk "{ x = \$1; y = \$2; r = \$3; g = \$4; b = \$5; if ($6) n++ } END { print n + 0 }") || n=error
    printf '%s\n' "$n"
}

# Fails unless the value is a count (guards predicates whose "false" would
# pass a check when the pixels could not be read).
e2e_number() {
    case $1 in '' | *[!0-9]*) e2e_fail "could not count pixels: got \"$1\"" ;; esac
}

E2E_POINTS_INK_G=55  # green of the HUD's points line (210,55,85); white is 255
# The thickness of the T's bar at the start of the HUD's points line in a
# screenshot of the game at E2E_SCALE_PCT, in device pixels: each pixel's
# ink coverage (read from its green channel, 255 on white, 55 in the line's
# colour) summed down the columns one to two logical pixels right of the
# bar's left end (left of the T's stem), averaged over those columns.
# Prints "none" when no ink is there. e2e_text_stroke SHOT
e2e_text_stroke() {
    e2e_pixels "$1" "$(e2e_px 15)" "$(e2e_px 12)" "$(e2e_px 40)" "$(e2e_px 22)" |
        awk -v pct="$E2E_SCALE_PCT" -v ink="$E2E_POINTS_INK_G" '
            {
                c = (255 - $4) / (255 - ink); if (c < 0) c = 0; if (c > 1) c = 1
                cov[$1 "," $2] = c; rows[$2] = 1
                if (c > 0.5 && (left == "" || $1 < left)) left = $1
            }
            END {
                if (left == "") { print "none"; exit }
                from = left + int(pct / 100); to = left + int(2 * pct / 100); n = 0; sum = 0
                for (x = from; x <= to; x++) { n++; for (y in rows) sum += cov[x "," y] }
                printf "%.2f\n", sum / n
            }'
}

# Conditions for e2e_count.
E2E_WHITE='r == 255 && g == 255 && b == 255'
E2E_NOT_WHITE='r < 245 || g < 245 || b < 245'
E2E_BLACK='r < 30 && g < 30 && b < 30'
e2e_is_rgb() { printf 'r == %s && g == %s && b == %s' "$1" "$2" "$3"; }

# True when a kid's stick figure stands with its feet centred on station x at
# the bottom edge of a 540-high window. Resting, its head covers y 496..515
# and its body (x-9 .. x+8) y 516..544; throwing, both are 18 px higher
# (body 498..526). In both poses the column x-2..x+2 is black from y 500 to
# 526, row 520 is black exactly across the body, with only the soft grey
# outline beside it, and above the head (y 440..459) all is white.
e2e_kid_at() {
    local shot=$1 x=$2
    [ "$(e2e_count "$shot" $((x - 2)) 500 5 27 "$E2E_BLACK")" -eq 135 ] || return 1
    [ "$(e2e_count "$shot" $((x - 14)) 520 29 1 \
        "($E2E_BLACK) != (x >= $((x - 9)) && x <= $((x + 8)))")" -eq 0 ] || return 1
    [ "$(e2e_count "$shot" $((x - 3)) 440 7 20 "$E2E_WHITE")" -eq 140 ] || return 1
    return 0
}

# True when nothing at all is drawn at the bottom edge around station x (the
# arms of the neighbouring stations reach no closer than 12 px).
e2e_no_kid_at() {
    [ "$(e2e_count "$1" $(($2 - 10)) 500 21 40 "$E2E_NOT_WHITE")" -eq 0 ]
}

# True when the pixel has exactly the colour "r,g,b". e2e_pixel_is SHOT X Y RGB
e2e_pixel_is() { [ "$(e2e_pixel "$1" "$2" "$3")" = "$4" ]; }

# Fails unless the pixel has exactly the colour "r,g,b".
e2e_expect_pixel() {
    local shot=$1 x=$2 y=$3 expected=$4 what=$5 actual
    actual=$(e2e_pixel "$shot" "$x" "$y")
    [ "$actual" = "$expected" ] ||
        e2e_fail "$what: pixel ($x, $y) is ($actual), expected ($expected) in $(basename "$shot")"
}

# Sends WM_DELETE_WINDOW to the game's window, as a window manager does.
e2e_close_window() {
    "$E2E_XCLOSE" "$WID" || e2e_fail "xclose could not send WM_DELETE_WINDOW to $WID"
}

# Waits for a process this script started to end and sets E2E_END_RC to its
# exit code; fails, naming it as what, after timeout s.
e2e_await_end() { # pid timeout what
    local deadline=$((SECONDS + $2))
    while e2e_alive "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$3 (pid $1) did not end within $2 s"
        sleep 0.05
    done
    E2E_END_RC=0
    wait "$1" || E2E_END_RC=$?
}

# Waits for the game to end and sets GAME_RC; fails after the timeout.
e2e_wait_exit() {
    e2e_await_end "$GAME_PID" "${1:-20}" "the game"
    GAME_RC=$E2E_END_RC
    e2e_log "game ended with exit code $GAME_RC"
}

# --- Sanitizer reports --------------------------------------------------------
# Lines that start a sanitizer's report of anything but a leak: an error of
# AddressSanitizer or UndefinedBehaviorSanitizer, and a fatal error of a
# sanitizer itself. A leak check that cannot run (LeakSanitizer's fatal error,
# say under ptrace) ends the game with exit code 1 and no leak report; it is
# named here, never taken for a clean run.
E2E_SANITIZER_ERRORS='ERROR: AddressSanitizer|runtime error:|Sanitizer has encountered a fatal error|Sanitizer CHECK failed|Tracer caught signal'

# Prints the report lines of errors (not leaks) in the sanitizer logs and
# the stderr of one run (default: the current one); true when there is one.
# e2e_sanitizer_errors [RUN]
e2e_sanitizer_errors() {
    local run=${1:-$E2E_RUN} files=("$E2E_SAN_DIR/run${1:-$E2E_RUN}".*)
    [ "$run" != "$E2E_RUN" ] || files+=("$GAME_ERR")
    grep -h -E -- "$E2E_SANITIZER_ERRORS" "${files[@]}" 2>/dev/null
}

# --- Leaks ------------------------------------------------------------------
# A leak report's frames end in "{module}" so that every frame names the
# library or executable its code lies in.
E2E_FRAME_FORMAT='    #%n %p %F %L {%m}'
# The libraries whose own leaks the runs forgive: the graphics and desktop
# libraries that SDL loads and that keep memory until exit by design (Mesa's
# GLX, EGL and DRI/Gallium drivers with LLVM, glvnd's dispatch libraries, the
# X client libraries, dbus, Wayland's client libraries).
E2E_PLATFORM_LIBS='^(libGL|libGLX|libGLX_mesa|libGLdispatch|libEGL|libEGL_mesa|libgbm|libgallium-.*|.*_dri|libdrm.*|libLLVM.*|libX11|libX11-xcb|libxcb.*|libXext|libXi|libXrandr|libXcursor|libXfixes|libXrender|libXss|libXau|libXdmcp|libxkbcommon|libxshmfence|libdbus-1|libwayland-.*|libdecor-.*)[.]so'
# Allocators and runtimes that allocate for whoever calls them: a leak is
# laid at the first frame past them.
E2E_RUNTIME_LIBS='^(libasan|libubsan|libc|libm|libstdc[+][+]|libgcc_s|ld-linux.*)[.]so'

# Judges every leak in the sanitizer reports of one run (default: the
# current one). A leak is forgiven only when the code that allocated it (its
# first frame past the allocators and runtimes) lies in one of the platform
# libraries. The game's own code, everything linked into its executable,
# never lies there, so a block the game allocates, or asks SDL, SDL_image,
# SDL_ttf or the C and C++ runtimes to allocate for it, always fails the run,
# whatever library frames lie further up its stack. A frame whose module is
# unknown forgives nothing either. Prints each leak that is not forgiven and
# returns 1 when there is one; logs the number forgiven per library unless
# a second argument asks for quiet.
e2e_judge_leaks() {
    local run=${1:-$E2E_RUN} quiet=${2:-} logs judged
    logs=("$E2E_SAN_DIR/run$run".*)
    [ -f "${logs[0]}" ] || return 0
    judged=$(awk -v platform="$E2E_PLATFORM_LIBS" -v runtime="$E2E_RUNTIME_LIBS" '
        function module_of(line,   m) {
            if (!match(line, /[{][^{}]*[}]$/)) return ""
            m = substr(line, RSTART + 1, RLENGTH - 2)
            sub(/^.*[/]/, "", m)
            return m
        }
        function finish() {
            if (!inleak) return
            if (owner != "" && owner ~ platform) forgiven[owner]++
            else { printf "%s\n  (allocated by %s)\n\n", text, owner == "" ? "an unknown module" : owner; bad++ }
            inleak = 0
        }
        /^(Direct|Indirect) leak of / { finish(); inleak = 1; text = $0; owner = ""; seen = 0; next }
        inleak && /^ *#[0-9]+ / {
            text = text "\n" $0
            if (!seen) { m = module_of($0); if (m == "" || m !~ runtime) { owner = m; seen = 1 } }
            next
        }
        inleak { finish() }
        END {
            finish()
            for (lib in forgiven) printf "FORGIVEN %s %d\n", lib, forgiven[lib]
            exit (bad > 0 ? 1 : 0)
        }' "${logs[@]}")
    local rc=$?
    local summary
    summary=$(printf '%s\n' "$judged" | awk '$1 == "FORGIVEN" { printf "%s%s: %s", sep, $2, $3; sep = ", " }')
    [ -z "$summary" ] || [ -n "$quiet" ] || e2e_log "run $run: leaks inside platform libraries forgiven: $summary"
    if [ $rc -ne 0 ]; then
        printf '%s\n' "$judged" | grep -v '^FORGIVEN ' >&2
        return 1
    fi
    return 0
}

# Fails when a sanitizer reported an error in the current run, or a leak that
# is not the platform's own (see e2e_judge_leaks).
e2e_expect_no_sanitizer_report() {
    local errors
    if errors=$(e2e_sanitizer_errors); then
        e2e_dump_sanitizer_logs
        e2e_fail "a sanitizer reported an error in run $E2E_RUN (exit code ${GAME_RC:-unknown}): $(head -n 1 <<<"$errors")"
    fi
    e2e_judge_leaks "$E2E_RUN" || e2e_fail "run $E2E_RUN leaked memory that the game allocated (see above)"
}

# Prints the sanitizer reports of the current run.
e2e_dump_sanitizer_logs() {
    local f
    for f in "$E2E_SAN_DIR/run$E2E_RUN".*; do
        [ -f "$f" ] || continue
        printf -- '---- sanitizer report (%s), first 80 lines ----\n' "$f" >&2
        head -n 80 "$f" >&2
    done
}

# Fails unless the game ended with the given exit code and no sanitizer report.
e2e_expect_exit_code() {
    e2e_expect_no_sanitizer_report
    [ "$GAME_RC" = "$1" ] || e2e_fail "the game ended with exit code $GAME_RC, expected $1"
}
