#!/usr/bin/env bash
# Builds the web game and packs it: installs what is missing and builds the
# web libraries once (tools/setup-deps.sh web), configures BUILD_DIR with
# emcmake (tests off: the suite runs natively), builds, and packs
# BUILD_DIR/Pelterwick-<version>-web.zip (tools/web/pack.sh), printing the
# download's size. The zip's path is the last line of stdout.
#
#   tools/web/build.sh [BUILD_DIR]     (default: build-web)
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$source_dir/build-web}

prefix=$("$source_dir/tools/setup-deps.sh" web | tail -n 1)
# emcc's linker runs JavaScript tools that need Debian's acorn, which a
# Node.js from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Configured afresh when the web libraries' prefix is another one (new
# versions, or a library added): what CMake found in the old one goes.
if [ -f "$build/CMakeCache.txt" ] &&
    ! grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$build/CMakeCache.txt"; then
    rm -f "$build/CMakeCache.txt"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    emcmake cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DPELTERWICK_TESTS=OFF >/dev/null
fi
cmake --build "$build" >&2
"$source_dir/tools/web/pack.sh" "$build"
