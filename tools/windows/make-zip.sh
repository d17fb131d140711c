#!/usr/bin/env bash
# Builds the Windows game from this machine (Debian 12 or 13) in one go:
# installs what is missing and builds the Windows libraries once
# (tools/setup-deps.sh windows), builds the game for Windows in BUILD_DIR
# (default: build-windows) and packs Pelterwick-<version>-windows-x86_64.zip
# there. Prints the zip's path and size on its last line.
#
#   tools/windows/make-zip.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${1:-$source_dir/build-windows}

prefix=$("$source_dir/tools/setup-deps.sh" windows | tail -n 1)
# A tree configured with other Windows libraries (an older set-up's) is
# configured afresh: CMake keeps the packages it found once.
if [ -f "$build/CMakeCache.txt" ] &&
    ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$build/CMakeCache.txt"; then
    rm -f "$build/CMakeCache.txt"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELTERWICK_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
fi
if ! cmake --build "$build" >"$build/make-zip.log" 2>&1; then
    tail -n 40 "$build/make-zip.log" >&2
    echo "make-zip: the build failed; its whole output is in $build/make-zip.log" >&2
    exit 1
fi
"$here/pack.sh" "$build"
