#!/usr/bin/env bash
# Runs a Windows program under Wine with the game's Wine settings
# (wine-env.sh): the emulator that CMake and CTest start the Windows build's
# tests through. Returns the program's exit code.
#
#   tools/windows/wine-run.sh [--prefix DIR] PROGRAM.exe ARGS...
#
# DIR (default: $WINEPREFIX, or the user's own prefix in the cache) is made
# from the prepared prefix when it is not there yet.
set -euo pipefail
prefix=${WINEPREFIX:-}
if [ "${1:-}" = --prefix ]; then
    prefix=${WINEPREFIX:-$2}
    shift 2
fi
# shellcheck source=tools/windows/wine-env.sh
. "$(dirname "$0")/wine-env.sh"
pelterwick_wine_prefix "${prefix:-$pelterwick_wine_cache/wine-run}"
exec wine "$@"
