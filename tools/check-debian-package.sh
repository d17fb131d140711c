#!/usr/bin/env bash
# Tries the Debian package as a maintainer and a player would, on a fresh,
# minimal Debian system of the given release (13, trixie, or later): makes
# the system's root with debootstrap (from the Debian archive that this
# machine's apt uses), clones the project there, installs its build
# dependencies, builds the package with dpkg-buildpackage, runs lintian on
# it, removes the build dependencies again, installs the .deb with apt,
# starts the game as a player from its desktop entry's command under Xvfb
# with a screenshot, runs the package's autopkgtest, purges the package and
# shows that none of its files is left (the player's saves stay).
#
#   tools/check-debian-package.sh [options] RELEASE REPOSITORY REF
#
#   RELEASE     trixie or a later Debian release known to debootstrap
#   REPOSITORY  a path to a git repository (or one of its worktrees), or a URL
#   REF         the branch, tag or commit to check out
#
#   --work DIR     where the root and the results go (default: /var/tmp)
#   --keep         keep the root afterwards (it is removed by default)
#
# Needs root (debootstrap, chroot, mounts) and the Debian archive, so it is
# not part of CI. It takes a few minutes. Everything it mounts is
# unmounted and everything it starts is ended when it stops, also on failure
# or Ctrl-C. The results folder keeps the logs, the packages, lintian's
# report and the screenshot.
set -euo pipefail

usage() { sed -n '12,20p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

work=/var/tmp
keep=0
while [ $# -gt 0 ]; do
    case $1 in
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

# Seconds the installed game may take until its window shows, and how long
# it then runs before the screenshot.
WINDOW_LIMIT=60
PLAY_SECONDS=3
EXIT_LIMIT=30
SCREEN=1280x800x24
CHROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
PACKAGE=pelterwick
PLAYER=player
# What the check itself uses in the root, installed before anything of the
# package: the tools to build and judge a package, and the X server, the
# window tool and the screenshot for playing it.
CHECK_PKGS=(build-essential dpkg-dev lintian autopkgtest xvfb xauth xdotool imagemagick)

exec 3>&1
say() { printf '[package %s] %s\n' "$release" "$*" >&3; }
die() { say "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
command -v git >/dev/null || die "needs git"

. "$(dirname "$0")/debian-root.sh"
prepare_check "$work" "pelterwick-package-$release"
root_command DEBIAN_FRONTEND=noninteractive
# The same as the player, in a login shell (whose PATH has /usr/games).
AS_PLAYER=(chroot "$root" /usr/bin/env -i HOME=/home/$PLAYER USER=$PLAYER LOGNAME=$PLAYER
    SHELL=/bin/bash TERM=dumb setpriv --reuid=$PLAYER --regid=$PLAYER --init-groups)

say "results and logs in $results"
say "archive: $mirror; repository: $repo; ref: $ref"
start_all=$(date +%s)

# --- 1. A minimal Debian root with git to clone -----------------------------
time_step debootstrap debootstrap --variant=minbase --include=git,ca-certificates \
    "$release" "$root" "$mirror" >>"$log" 2>&1 || die "debootstrap failed (see $log)"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mount_in_root proc proc /proc
mount_in_root sysfs sysfs /sys
mount_in_root bind /dev /dev
mount_in_root devpts devpts /dev/pts -o newinstance,ptmxmode=0666,mode=620
mount_in_root tmpfs tmpfs /dev/shm -o mode=1777

# --- 2. The clone, in a build folder of its own -------------------------------
# dpkg-buildpackage writes the packages beside the source tree, so the tree
# gets a folder to itself.
if [ -e "$repo" ]; then
    src=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir) ||
        die "$repo is not a git repository"
    mount_in_root bind "$src" /mnt/pelterwick-source -o ro
    clone_from=/mnt/pelterwick-source
else
    clone_from=$repo
fi
in_root bash -c "mkdir -p /root/build && cd /root/build && git clone -q '$clone_from' $PACKAGE &&
    cd $PACKAGE && git -c advice.detachedHead=false checkout -q '$ref'" >>"$log" 2>&1 ||
    die "cannot clone $repo at $ref (see $log)"
if [ "$clone_from" = /mnt/pelterwick-source ]; then
    umount "$root/mnt/pelterwick-source"
    unset 'mounts[${#mounts[@]}-1]'
fi
commit=$(in_root git -C /root/build/$PACKAGE log -1 --format='%h %s')
say "cloned: $commit"

# --- 3. The check's own tools ------------------------------------------------
time_step "install the check's tools" in_root bash -c \
    "apt-get update -q && apt-get install -y -q --no-install-recommends ${CHECK_PKGS[*]}" \
    >>"$log" 2>&1 || die "cannot install ${CHECK_PKGS[*]} (see $log)"
in_root useradd --create-home --shell /bin/bash "$PLAYER"
in_root dpkg-query -W -f='${Package}\n' | sort >"$results/packages-before-build.txt"

# --- 4. The build dependencies and the build -----------------------------------
time_step "apt-get build-dep" in_root bash -c \
    "cd /root/build/$PACKAGE && apt-get build-dep -y -q --no-install-recommends ./" \
    >>"$log" 2>&1 || die "cannot install the build dependencies (see $log); the release must package SDL3 (Debian 13 or later)"
in_root dpkg-query -W -f='${Package}\n' | sort >"$results/packages-after-build-dep.txt"
build_log=$results/build.log
time_step "dpkg-buildpackage" in_root bash -c \
    "cd /root/build/$PACKAGE && dpkg-buildpackage -us -uc" >"$build_log" 2>&1 ||
    { tail -n 40 "$build_log"; die "dpkg-buildpackage failed (see $build_log)"; }
version=$(in_root dpkg-parsechangelog -l /root/build/$PACKAGE/debian/changelog -S Version)
arch=$(in_root dpkg --print-architecture)
deb=/root/build/${PACKAGE}_${version}_$arch.deb
changes=/root/build/${PACKAGE}_${version}_$arch.changes
in_root test -f "$deb" || die "no $deb after the build"
cp "$root"/root/build/"${PACKAGE}"_"$version"* "$root"/root/build/"${PACKAGE}"-dbgsym_"$version"* "$results/" 2>/dev/null || true
compiler_warnings=$(grep -c 'warning:' "$build_log" || true)
# A build leaves nothing in the clone that git does not ignore.
untracked=$(in_root git -C /root/build/$PACKAGE status --porcelain | tr '\n' ' ')
say "built: $(cd "$root/root/build" && ls ./*.deb ./*.dsc ./*.tar.* | tr '\n' ' ')"

# --- 5. lintian, on the source and the binary packages ---------------------------
lintian_log=$results/lintian.txt
lintian_rc=0
time_step lintian in_root lintian --fail-on error,warning --display-info --pedantic \
    --tag-display-limit 0 "$changes" >"$lintian_log" 2>&1 || lintian_rc=$?
lintian_errors=$(grep -c '^E: ' "$lintian_log" || true)
lintian_warnings=$(grep -c '^W: ' "$lintian_log" || true)
mapfile -t lintian_others < <(grep -E '^[IPX]: ' "$lintian_log" || true)
lintian_overrides=$(cd "$root/root/build/$PACKAGE" && cat debian/*lintian-overrides debian/source/lintian-overrides 2>/dev/null |
    grep -v '^#' | grep -c . || true)

# --- 6. Without the build dependencies, the package installs with apt ------------
# What the build brought in goes again, so that the install below has to pull
# everything the game needs through the package's own dependencies.
build_only=$(comm -13 "$results/packages-before-build.txt" "$results/packages-after-build-dep.txt" | tr '\n' ' ')
time_step "purge the build dependencies" in_root bash -c \
    "apt-get purge -y -q $build_only && apt-get autoremove --purge -y -q" >>"$log" 2>&1 ||
    die "cannot remove the build dependencies (see $log)"
install_log=$results/install.log
time_step "apt install the .deb" in_root apt-get install -y -q "$deb" >"$install_log" 2>&1 ||
    { tail -n 20 "$install_log"; die "apt cannot install $deb"; }
pulled=$(sed -n '/NEW packages will be installed:/,/^[0-9]* upgraded/p' "$install_log" | sed '1d;$d' | wc -w)
in_root dpkg -L "$PACKAGE" | sort >"$results/package-files.txt"
# Its files and links, the folders left out.
in_root bash -c "dpkg -L $PACKAGE | while read -r p; do [ -d \"\$p\" ] && [ ! -L \"\$p\" ] || echo \"\$p\"; done" |
    sort >"$results/package-files-only.txt"
desktop=$(in_root dpkg -L "$PACKAGE" | grep '^/usr/share/applications/.*\.desktop$' | head -n 1)
[ -n "$desktop" ] || die "the package installs no desktop entry"
# The entry's command, without the field codes a launcher would fill in.
exec_line=$(sed -n 's/^Exec=//p' "$root$desktop" | head -n 1 | sed 's/ %[fFuUdDnNickvm]//g')
[ -n "$exec_line" ] || die "$desktop has no Exec line"
say "installed; the menu entry $desktop runs: $exec_line"
player_command=$("${AS_PLAYER[@]}" bash -l -c "command -v ${exec_line%% *}" 2>/dev/null || echo "not found")
font_link=$(in_root dpkg -L "$PACKAGE" | grep '\.otf$' | head -n 1)
font_target=$(in_root readlink -e "$font_link" 2>/dev/null || echo "nothing")
font_owner=$(in_root dpkg-query -S "$font_target" 2>/dev/null | cut -d: -f1 || echo "no package")
manual=$(in_root dpkg -L "$PACKAGE" | grep '^/usr/share/man/.*[.]gz$' | tr '\n' ' ')

# --- 7. The player starts the game from the entry's command under Xvfb -----------
run_log=$results/play.log
shot=$results/play-screenshot.png
play_result="not run"
play_window=""
play_rc=""
play() {
    local display_file=/tmp/pelterwick-check-display xvfb game deadline wid display
    rm -f "$root$display_file"
    (exec "${IN_ROOT[@]}" bash -c "exec Xvfb -displayfd 3 -screen 0 $SCREEN -nolisten tcp 3>$display_file") \
        >>"$log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    deadline=$((SECONDS + 30))
    until grep -q '^[0-9][0-9]*$' "$root$display_file" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] && kill -0 "$xvfb" 2>/dev/null || { play_result="Xvfb did not start"; return 1; }
        sleep 0.2
    done
    display=":$(head -n 1 "$root$display_file")"
    # Every step of the way execs the next, so the process id is the game's.
    (exec "${AS_PLAYER[@]}" env DISPLAY="$display" bash -l -c "cd ~ && exec $exec_line") >"$run_log" 2>&1 &
    game=$!
    pids+=("$game")
    deadline=$((SECONDS + WINDOW_LIMIT))
    while :; do
        wid=$(in_root DISPLAY="$display" xdotool search --onlyvisible --name '^Pelterwick$' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        kill -0 "$game" 2>/dev/null || { play_result="the game ended before a window showed"; return 1; }
        [ $SECONDS -lt $deadline ] || { play_result="no window within $WINDOW_LIMIT s"; return 1; }
        sleep 0.2
    done
    play_window=$(in_root DISPLAY="$display" xdotool getwindowgeometry "$wid" 2>/dev/null | tr -s ' \n' ' ' || true)
    play_exe=$(readlink "/proc/$game/exe" || true)
    sleep "$PLAY_SECONDS"
    in_root DISPLAY="$display" import -window root /tmp/pelterwick-check-shot.png >>"$log" 2>&1 &&
        cp "$root/tmp/pelterwick-check-shot.png" "$shot" || say "the screenshot failed"
    kill -TERM "$game"
    deadline=$((SECONDS + EXIT_LIMIT))
    while kill -0 "$game" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    set +e
    wait "$game"
    play_rc=$?
    set -e
    play_result="window shown, screenshot taken, exit code $play_rc after SIGTERM"
    [ "$play_rc" -eq 0 ]
}
play_rc_all=0
time_step "play the installed game" play || play_rc_all=$?
save_file=/home/$PLAYER/.config/Pelterwick/save.dat
saved=$(tr '\n' ' ' <"$root$save_file" 2>/dev/null || echo "none")

# --- 8. The package's autopkgtest ---------------------------------------------------
autopkgtest_log=$results/autopkgtest.log
autopkgtest_rc=0
time_step autopkgtest in_root autopkgtest "$deb" "/root/build/$PACKAGE/" -- null \
    >"$autopkgtest_log" 2>&1 || autopkgtest_rc=$?
autopkgtest_summary=$(sed -n '/@@@@ summary/,$p' "$autopkgtest_log" | sed '1d' | grep -E '^\S+ +(PASS|FAIL|SKIP|FLAKY)' || true)

# --- 9. Purged, the package leaves none of its files ----------------------------------
purge_log=$results/purge.log
time_step "apt purge" in_root apt-get purge -y -q "$PACKAGE" >"$purge_log" 2>&1 ||
    die "apt cannot purge $PACKAGE (see $purge_log)"
# Each file, link and folder of the package, as gone or left; a folder that
# another package owns too (/usr/share/icons/hicolor/...) rightly stays and
# is left out of the listing.
left=()
purge_listing=()
while read -r path; do
    [ -n "$path" ] && [ "$path" != /. ] || continue
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
        if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then
            continue
        fi
        left+=("$path")
        purge_listing+=("LEFT  $path")
    elif grep -qxF "$path" "$results/package-files-only.txt"; then
        purge_listing+=("gone  $path")
    else
        purge_listing+=("gone  $path/")
    fi
done <"$results/package-files.txt"
package_state=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' "$PACKAGE" 2>/dev/null || echo "unknown to dpkg")
saves_after_purge=$(in_root ls -A "/home/$PLAYER/.config/Pelterwick" 2>/dev/null | tr '\n' ' ' || true)
total_seconds=$(($(date +%s) - start_all))

# --- Summary ------------------------------------------------------------------------
echo
echo "===== The Pelterwick package on a fresh Debian $release ====="
echo "ref:             $ref ($commit)"
echo "compiler:        $(in_root bash -c 'g++ --version 2>/dev/null | head -n 1' || echo 'purged with the build dependencies')"
printf 'time:            %s\n' "${timed_total[@]}"
echo "total:           $total_seconds s"
echo "built:           $(cd "$results" && ls ./*.deb ./*.dsc ./*.tar.* 2>/dev/null | tr '\n' ' ')"
echo "build warnings:  $compiler_warnings"
echo "clone after it:  ${untracked:-clean (git status shows nothing)}"
echo "lintian:         exit $lintian_rc; $lintian_errors errors, $lintian_warnings warnings, $lintian_overrides overrides ($(in_root lintian --version))"
[ ${#lintian_others[@]} -eq 0 ] || printf '                 %s\n' "${lintian_others[@]}"
echo "install:         apt installed $deb with $pulled new packages"
echo "package files:   $(wc -l <"$results/package-files-only.txt") files and links, $(($(wc -l <"$results/package-files.txt") - $(wc -l <"$results/package-files-only.txt"))) folders (package-files.txt)"
echo "menu entry:      $desktop: Exec=$exec_line, the player's shell finds $player_command"
echo "font:            $font_link -> $font_target (from $font_owner)"
echo "manual page:     $manual"
echo "play:            $play_result"
[ -z "$play_window" ] || echo "window:          $play_window; process: ${play_exe:-?}"
echo "player's save:   $save_file: $saved"
[ ! -f "$shot" ] || echo "screenshot:      $shot"
echo "autopkgtest:     exit $autopkgtest_rc; ${autopkgtest_summary:-no summary}"
echo "after purge:     dpkg state '${package_state}'; the package's files, links and own folders:"
printf '                 %s\n' "${purge_listing[@]}"
echo "                 files of the package left (folders of other packages aside): ${#left[@]}"
[ ${#left[@]} -eq 0 ] || printf '                 %s\n' "${left[@]}"
echo "player's saves after purge: ${saves_after_purge:-none}"
echo "logs:            $results"
if [ "$lintian_rc" -eq 0 ] && [ "$lintian_errors" -eq 0 ] && [ "$lintian_warnings" -eq 0 ] &&
    [ "$play_rc_all" -eq 0 ] && [ "$saved" != none ] && [ "$autopkgtest_rc" -eq 0 ] &&
    [ ${#left[@]} -eq 0 ] && [ -n "$saves_after_purge" ] && [ -z "$untracked" ]; then
    echo "RESULT: PASS"
else
    echo "RESULT: FAIL"
    exit 1
fi
