# What the checks in a fresh Debian root share: the archive this machine's
# apt uses, debootstrap, the results folder with the root in it, clean-up
# of processes and mounts (newest first) however the check ends, mounts
# into the root, commands run in it as root, and timed steps. Sourced by
# tools/check-debian.sh and tools/check-debian-package.sh after they have
# defined say and die and set keep (1: the root stays afterwards) and
# CHROOT_PATH.

# The archive this machine's apt uses, read from its configuration.
archive_uri() {
    local f=/etc/apt/sources.list.d/debian.sources uri=""
    [ -f "$f" ] && uri=$(awk '/^URIs:/ { print $2; exit }' "$f")
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 !~ /security/ {
            for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list)
    fi
    printf '%s\n' "$uri"
}

# Sets mirror, installs debootstrap where it is missing, and makes the
# results folder WORK/NAME-<time> with the root and the log in it: sets
# results, root and log. Installs the clean-up.
prepare_check() { # work name
    mirror=$(archive_uri)
    [ -n "$mirror" ] || die "no Debian archive address in this machine's apt configuration"
    if ! command -v debootstrap >/dev/null; then
        say "installing debootstrap on this machine"
        apt-get install -y -q debootstrap >/dev/null || die "cannot install debootstrap"
    fi
    mkdir -p "$1"
    results=$(cd "$1" && pwd)/$2-$(date +%Y%m%d-%H%M%S)
    root=$results/root
    mkdir -p "$results" "$root"
    log=$results/check.log
    touch "$log"
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# --- Clean-up: processes first, then the mounts, newest first -------------
pids=()
mounts=()
cleanup() {
    local rc=$? i p
    trap - EXIT INT TERM
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        if kill -0 "$p" 2>/dev/null; then
            kill -TERM "$p" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$p" 2>/dev/null || true
        fi
        wait "$p" 2>/dev/null || true
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null ||
            say "could not unmount ${mounts[i]}" >&2
    done
    if grep -q " $root[/ ]" /proc/self/mounts; then
        say "something is still mounted under $root; it is kept" >&2
    elif [ "$keep" -eq 0 ]; then
        rm -rf --one-file-system "$root"
    else
        say "root kept: $root"
    fi
    exit "$rc"
}

mount_in_root() { # type source target options...
    local type=$1 src=$2 target=$root$3
    shift 3
    mkdir -p "$target"
    if [ "$type" = bind ]; then
        mount --bind "$@" "$src" "$target"
        mounts+=("$target")
        # Nothing mounted below it reaches the original.
        mount --make-private "$target"
    else
        mount -t "$type" "$@" "$src" "$target"
        mounts+=("$target")
    fi
}

# Runs a command in the root as root would at a fresh login. Started in the
# background as ( exec in_root_cmd ... ) & its process id is the command's.
in_root() { "${IN_ROOT[@]}" "$@"; }
root_command() { # extra VAR=VALUE for the environment...
    IN_ROOT=(chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash
        TERM=dumb PATH=$CHROOT_PATH "$@")
}

# Runs a step and notes its time and exit code in timed_total and STEP_SECONDS.
timed_total=()
time_step() { # name, command...
    local name=$1 start rc
    shift
    start=$(date +%s)
    set +e
    "$@"
    rc=$?
    set -e
    STEP_SECONDS=$(($(date +%s) - start))
    timed_total+=("$(printf '%-34s %5d s  (exit %d)' "$name" "$STEP_SECONDS" "$rc")")
    say "TIME $name: $STEP_SECONDS s (exit $rc)"
    return $rc
}
