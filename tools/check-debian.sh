#!/usr/bin/env bash
# Tries the README's two commands as a new user would, on a fresh, minimal
# Debian system of the given release: makes the system's root with
# debootstrap (from the Debian archive that this machine's apt uses), clones
# the project into /root there, runs ./test in full, then ./run under Xvfb
# for a few seconds and takes a screenshot of the game's window. Prints the
# time of every step and the ctest summary.
#
#   tools/check-debian.sh [options] RELEASE REPOSITORY REF
#
#   RELEASE     a Debian release known to debootstrap: bookworm, trixie, ...
#   REPOSITORY  a path to a git repository (or one of its worktrees), or a URL
#   REF         the branch, tag or commit to check out
#
#   --system-sdl   install the distribution's SDL3 packages (libsdl3-dev,
#                  libsdl3-image-dev, libsdl3-ttf-dev) before the commands
#   --work DIR     where the root and the results go (default: /var/tmp)
#   --keep         keep the root afterwards (it is removed by default)
#
# Needs root (debootstrap, chroot, mounts) and the Debian archive, so it is
# not part of CI. It takes 10 to 30 minutes. Everything it mounts is
# unmounted and everything it starts is ended when it stops, also on failure
# or Ctrl-C. The results folder keeps the logs and the screenshot.
set -euo pipefail

usage() { sed -n '9,18p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

system_sdl=0
work=/var/tmp
keep=0
while [ $# -gt 0 ]; do
    case $1 in
    --system-sdl) system_sdl=1; shift ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) usage ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) break ;;
    esac
done
[ $# -eq 3 ] || usage
release=$1
repo=$2
ref=$3

# Seconds the game's first build may take before its window shows, and how
# long the game then runs before the screenshot.
RUN_BUILD_LIMIT=1800
RUN_PLAY_SECONDS=5
SCREEN=1280x800x24
CHROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
SDL_PKGS=(libsdl3-dev libsdl3-image-dev libsdl3-ttf-dev)

# Progress lines go to the terminal (fd 3) even while a step's output goes
# to a log.
exec 3>&1
say() { printf '[check %s] %s\n' "$release" "$*" >&3; }
die() { say "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
command -v git >/dev/null || die "needs git"

. "$(dirname "$0")/debian-root.sh"
label=$release$([ $system_sdl -eq 1 ] && echo -system-sdl || true)
prepare_check "$work" "pelterwick-check-$label"
root_command

say "results and logs in $results"
say "archive: $mirror; repository: $repo; ref: $ref; distribution SDL3 first: $([ $system_sdl -eq 1 ] && echo yes || echo no)"
start_all=$(date +%s)

# --- 1. A minimal Debian root with git to clone -----------------------------
time_step debootstrap debootstrap --variant=minbase --include=git,ca-certificates \
    "$release" "$root" "$mirror" >>"$log" 2>&1 || die "debootstrap failed (see $log)"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# As in any chroot: packages do not start services here.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# The root is a mount point of its own, as a system's root is: tests that
# make a mount namespace of their own (unshare --propagation private) need
# one ("cannot change root filesystem propagation" in a plain chroot).
mount_in_root bind "$root" ""
mount_in_root proc proc /proc
mount_in_root sysfs sysfs /sys
mount_in_root bind /dev /dev
mount_in_root devpts devpts /dev/pts -o newinstance,ptmxmode=0666,mode=620
mount_in_root tmpfs tmpfs /dev/shm -o mode=1777
# The certificate authorities this machine trusts besides Debian's (a
# network that inspects HTTPS brings its own): the root's HTTPS clients
# (npm) trust them as the machine's do.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    in_root update-ca-certificates >>"$log" 2>&1 || die "update-ca-certificates failed (see $log)"
fi

# --- 2. The clone, in root's home (mode 700) --------------------------------
if [ -e "$repo" ]; then
    # A local repository (or worktree): its object store is shown to the root
    # read-only just for the clone.
    src=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir) ||
        die "$repo is not a git repository"
    mount_in_root bind "$src" /mnt/pelterwick-source -o ro
    clone_from=/mnt/pelterwick-source
else
    clone_from=$repo
fi
in_root bash -c "cd /root && git clone -q '$clone_from' pelterwick && cd pelterwick &&
    git -c advice.detachedHead=false checkout -q '$ref'" >>"$log" 2>&1 ||
    die "cannot clone $repo at $ref (see $log)"
if [ "$clone_from" = /mnt/pelterwick-source ]; then
    umount "$root/mnt/pelterwick-source"
    unset 'mounts[${#mounts[@]}-1]'
fi
commit=$(in_root git -C /root/pelterwick log -1 --format='%h %s')
say "cloned: $commit"
chmod 700 "$root/root"

# --- 3. The distribution's SDL3 first, when asked ----------------------------
if [ $system_sdl -eq 1 ]; then
    time_step "install distribution SDL3" in_root bash -c \
        "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ${SDL_PKGS[*]}" \
        >>"$log" 2>&1 || die "cannot install ${SDL_PKGS[*]} (see $log)"
fi

# --- 4. ./test, the whole suite ---------------------------------------------
test_log=$results/test.log
test_rc=0
time_step "./test (first run)" in_root bash -l -c 'cd /root/pelterwick && ./test' >"$test_log" 2>&1 ||
    test_rc=$?
test_seconds=$STEP_SECONDS
summary=$(grep -E '^[0-9]+% tests passed' "$test_log" | tail -n 1 || true)
total=$(printf '%s\n' "$summary" | sed -n 's/.* out of \([0-9]*\).*/\1/p')
skipped=$(grep -c '(Skipped)' "$test_log" || true)
failed_tests=$(sed -n '/The following tests FAILED:/,$p' "$test_log" | grep -E '^\s+[0-9]+ - ' || true)
[ -n "$summary" ] || { say "./test printed no ctest summary; its last lines:"; tail -n 30 "$test_log"; }
if [ -n "$(ls -d "$root"/root/.cache/pelterwick/sdl3-* 2>/dev/null)" ]; then
    sdl_used="built from source into ~/.cache/pelterwick"
else
    sdl_used="the distribution's packages ($(in_root dpkg-query -W -f='${Package} ${Version} ' "${SDL_PKGS[@]}" 2>/dev/null || echo none))"
fi

# --- 5. ./run under Xvfb for a few seconds, with a screenshot ----------------
run_log=$results/run.log
shot=$results/run-screenshot.png
run_result="not run"
run_window=""
run_class=""
run_rc=""
run_seconds=""
play() {
    local display_file=/tmp/pelterwick-check-display xvfb game deadline start wid
    # What the screenshot needs (./test installed these already when it got
    # that far).
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        xvfb xauth xdotool imagemagick >>"$log" 2>&1 || { run_result="cannot install Xvfb"; return 1; }
    rm -f "$root$display_file"
    (exec "${IN_ROOT[@]}" bash -c "exec Xvfb -displayfd 3 -screen 0 $SCREEN -nolisten tcp 3>$display_file") \
        >>"$log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    deadline=$((SECONDS + 30))
    until grep -q '^[0-9][0-9]*$' "$root$display_file" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] && kill -0 "$xvfb" 2>/dev/null || { run_result="Xvfb did not start"; return 1; }
        sleep 0.2
    done
    local display=":$(head -n 1 "$root$display_file")"
    start=$(date +%s)
    (exec "${IN_ROOT[@]}" DISPLAY="$display" bash -l -c 'cd /root/pelterwick && exec ./run') >"$run_log" 2>&1 &
    game=$!
    pids+=("$game")
    deadline=$((SECONDS + RUN_BUILD_LIMIT))
    while :; do
        wid=$(in_root DISPLAY="$display" xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        kill -0 "$game" 2>/dev/null || { run_result="./run ended before a window showed"; return 1; }
        [ $SECONDS -lt $deadline ] || { run_result="no window within $RUN_BUILD_LIMIT s"; return 1; }
        sleep 0.5
    done
    run_seconds=$(($(date +%s) - start))
    say "TIME ./run until the window shows (first run): $run_seconds s"
    timed_total+=("$(printf '%-34s %5d s' "./run until the window shows" "$run_seconds")")
    sleep "$RUN_PLAY_SECONDS"
    in_root DISPLAY="$display" import -window root /tmp/pelterwick-check-shot.png >>"$log" 2>&1 &&
        cp "$root/tmp/pelterwick-check-shot.png" "$shot" || say "the screenshot failed"
    run_window=$(in_root DISPLAY="$display" xdotool getwindowgeometry "$wid" 2>/dev/null | tr -s ' \n' ' ' || true)
    run_class=$(in_root DISPLAY="$display" bash -c \
        "xdotool search --class '^org[.]pelterwick[.]Pelterwick\$' | grep -qx '$wid' && echo org.pelterwick.Pelterwick" \
        2>/dev/null || echo "not the default app id")
    # The game ends on SIGTERM as on a closed window: it saves and exits 0.
    kill -TERM "$game"
    deadline=$((SECONDS + 30))
    while kill -0 "$game" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    set +e
    wait "$game"
    run_rc=$?
    set -e
    run_result="window shown, screenshot taken, exit code $run_rc after SIGTERM"
    [ "$run_rc" -eq 0 ]
}
play_rc=0
play || play_rc=$?
total_seconds=$(($(date +%s) - start_all))

# --- Summary -----------------------------------------------------------------
echo
echo "===== Pelterwick on a fresh Debian $release ====="
echo "ref:             $ref ($commit)"
echo "SDL3 first:      $([ $system_sdl -eq 1 ] && echo "the distribution's packages were installed before" || echo "nothing installed before")"
echo "SDL3 used:       $sdl_used"
echo "compilers:       $(in_root bash -c 'g++ --version | head -n 1; clang++ --version 2>/dev/null | head -n 1' | tr '\n' ';')"
printf 'time:            %s\n' "${timed_total[@]}"
echo "total:           $total_seconds s"
echo "./test:          exit $test_rc after $test_seconds s"
echo "ctest summary:   ${summary:-none}"
echo "ctest time:      $(grep -E '^Total Test time' "$test_log" | tail -n 1)"
echo "tests:           ${total:-?} run, $skipped skipped"
echo "build warnings:  $(grep -c 'warning:' "$test_log" || true)"
[ -z "$failed_tests" ] || printf 'failed tests:\n%s\n' "$failed_tests"
echo "./run:           $run_result"
[ -z "$run_window" ] || echo "window:          $run_window; X11 class: $run_class"
[ ! -f "$shot" ] || echo "screenshot:      $shot"
echo "./run's last lines: $(tail -n 4 "$run_log" | tr '\n' '|')"
echo "logs:            $results"
if [ "$test_rc" -eq 0 ] && [ "$skipped" -eq 0 ] && [ "$play_rc" -eq 0 ]; then
    echo "RESULT: PASS"
else
    echo "RESULT: FAIL"
    exit 1
fi
