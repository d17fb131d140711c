# shellcheck shell=bash
# Sourced by the scripts and tests that run the Windows build under Wine:
# the environment for quiet, unattended runs and the functions that make a
# private Wine prefix and start and end its server.
#
#   . tools/windows/wine-env.sh
#   pelterwick_wine_prefix DIR   # WINEPREFIX=DIR, made from the prepared prefix
#   pelterwick_wine_begin        # before a batch of runs (a CTest run, say),
#                                # after DISPLAY is set: Wine's helpers keep the
#                                # display they started with
#   wine game.exe ...
#   pelterwick_wine_end          # ends the prefix's server and every program in it
#
# The prepared prefix is made once per user and Wine version and kept in the
# user's cache (~/.cache/pelterwick/ or $XDG_CACHE_HOME/pelterwick/), so a new
# prefix is a quick copy of it. Its settings:
# - a crashing program ends at once with a non-zero exit code (no debugger,
#   no crash dialog), so a crashing test fails instead of passing or hanging;
# - windows are not managed by Wine's X11 driver through a window manager
#   (there is none under Xvfb; closing a window would wait for one);
# - no Mono or Gecko installer prompts, no menu entries written to the home.

# Wine's own messages off, but for a DLL that cannot be found or loaded
# (otherwise the program just ends with exit code 53).
export WINEDEBUG=-all,err+module
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Wine turns the Unix names of files into Windows ones through the locale's
# character set: in a plain C locale (a fresh system, a chroot, a service)
# it cannot open a file whose path has a letter beyond ASCII, such as a
# game unpacked into "Spiele für Zoë". Wine always runs with UTF-8 here.
case "$(locale charmap 2>/dev/null)" in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac

pelterwick_wine_cache=${XDG_CACHE_HOME:-$HOME/.cache}/pelterwick

# The registry settings of the prepared prefix.
pelterwick_wine_reg() {
    cat <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
}

# True when the key of a registry file of a prefix holds the line.
pelterwick_wine_reg_has() { # file, key as written in the file, line
    # Through the environment: awk -v would undo the file's doubled backslashes.
    PELTERWICK_REG_KEY="[$2]" PELTERWICK_REG_LINE="$3" awk '
        BEGIN { key = ENVIRON["PELTERWICK_REG_KEY"]; line = ENVIRON["PELTERWICK_REG_LINE"] }
        index($0, "[") == 1 { inside = (index($0, key " ") == 1 || $0 == key) }
        inside && $0 == line { found = 1 }
        END { exit !found }' "$1"
}

# Prints the prepared prefix's folder, making it first when missing. It is
# named after Wine's version and Debian's build of it, so that an upgraded
# Wine makes a new one instead of updating this one under its copies.
pelterwick_wine_template() {
    local version template
    version=$(wine --version 2>/dev/null | sed 's/[^A-Za-z0-9.+]\+/-/g; s/-$//')
    template=$pelterwick_wine_cache/${version:-wine-unknown}-prefix
    if [ -f "$template/.pelterwick-prefix" ]; then
        echo "$template"
        return 0
    fi
    mkdir -p "$pelterwick_wine_cache"
    (
        # One maker at a time; the others wait and use what it made.
        exec 8>"$pelterwick_wine_cache/wine-prefix.lock"
        flock 8
        [ -f "$template/.pelterwick-prefix" ] && exit 0
        local scratch
        scratch=$(mktemp -d "$pelterwick_wine_cache/wine-prefix.XXXXXX")
        trap 'WINEPREFIX="$scratch/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
        # The maker's own prefix, only inside this subshell.
        # shellcheck disable=SC2030
        export WINEPREFIX=$scratch/prefix
        pelterwick_wine_reg >"$scratch/settings.reg"
        wineboot --init </dev/null >"$scratch/log" 2>&1 &&
            wine regedit /S "$(winepath -w "$scratch/settings.reg")" </dev/null >>"$scratch/log" 2>&1 &&
            wineserver -w ||
            { tail -n 20 "$scratch/log" >&2; exit 1; }
        # The registry is written when the server ends: check it got there.
        pelterwick_wine_reg_has "$WINEPREFIX/user.reg" 'Software\\Wine\\X11 Driver' '"Managed"="N"' &&
            pelterwick_wine_reg_has "$WINEPREFIX/system.reg" \
                'Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug' '"Debugger"=""' ||
            { echo "wine-env: the prefix's registry lacks the settings" >&2; exit 1; }
        touch "$WINEPREFIX/.pelterwick-prefix"
        rm -rf "$template"
        mv "$WINEPREFIX" "$template"
    ) || return 1
    echo "$template"
}

# Sets WINEPREFIX to DIR, making it a copy of the prepared prefix when it is
# not one yet. Wine's program files (nearly all of a prefix's 700 MB, and
# never written to) are hard links to the prepared prefix's where the file
# system allows; everything else (the registry, settings, the users' folders)
# is a copy of its own.
pelterwick_wine_prefix() { # dir
    local dir=$1 template
    case $dir in /*) ;; *) dir=$PWD/$dir ;; esac
    if [ ! -f "$dir/.pelterwick-prefix" ]; then
        template=$(pelterwick_wine_template) || return 1
        mkdir -p "$(dirname "$dir")"
        (
            # One maker per prefix; the others wait and find it made.
            exec 8>"$dir.lock"
            flock 8
            [ -f "$dir/.pelterwick-prefix" ] && exit 0
            rm -rf "$dir" "$dir.part"
            if cp -al "$template" "$dir.part" 2>/dev/null; then
                find "$dir.part" -type f ! -iname '*.dll' ! -iname '*.exe' ! -iname '*.drv' \
                    ! -iname '*.sys' ! -iname '*.nls' ! -iname '*.ocx' ! -iname '*.cpl' \
                    ! -iname '*.acm' ! -iname '*.tlb' ! -iname '*.ds' -print0 |
                    while IFS= read -r -d '' file; do
                        cp -p "$file" "$file.own" && mv -f "$file.own" "$file"
                    done
            else
                rm -rf "$dir.part"
                cp -a "$template" "$dir.part"
            fi
            mv "$dir.part" "$dir"
        ) || return 1
        rm -f "$dir.lock"
    fi
    # shellcheck disable=SC2031
    export WINEPREFIX=$dir
}

# Starts the prefix's server to stay, and Wine's helper programs with it, all
# detached from the caller's output: programs run after this (by CTest, say)
# start at once, and their output pipes close when they end rather than when
# Wine's helpers let go of them.
pelterwick_wine_begin() {
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
}

# Ends every program in the prefix and its server, and waits until it is gone.
pelterwick_wine_end() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
}
