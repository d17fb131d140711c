#!/usr/bin/env bash
# Runs a Windows program under Wine with the game's Wine settings
# (wine-env.sh): the emulator that CMake and CTest start the Windows build's
# tests through. Returns the program's exit code.
#
#   tools/windows/wine-run.sh [--prefix DIR] [--dll-dir DLLS]... PROGRAM.exe ARGS...
#
# The prefix is $WINEPREFIX when that is set (a script that began a batch of
# runs there), else DIR, else the user's own one in the cache; it is made
# from the prepared prefix when it is not there yet. Each DLLS folder is
# searched for the DLLs the program needs (through WINEPATH), after the
# program's own folder.
set -euo pipefail
prefix=${WINEPREFIX:-}
dll_dirs=${WINEPATH:-}
while [ $# -gt 0 ]; do
    case $1 in
    --prefix) prefix=${WINEPREFIX:-$2}; shift 2 ;;
    --dll-dir) dll_dirs=$2${dll_dirs:+;$dll_dirs}; shift 2 ;;
    *) break ;;
    esac
done
[ -z "$dll_dirs" ] || export WINEPATH=$dll_dirs
# shellcheck source=tools/windows/wine-env.sh
. "$(dirname "$0")/wine-env.sh"
pelterwick_wine_prefix "${prefix:-$pelterwick_wine_cache/wine-run}"
exec wine "$@"
