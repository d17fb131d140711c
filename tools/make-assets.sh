#!/usr/bin/env bash
# Regenerates the game's pictures in assets/: bobidle.png, bobeat.png,
# tomato-splat.gif and the desktop icon (pelterwick.png at 256 px,
# pelterwick-48/64/128.png and pelterwick.svg).
#
#   tools/make-assets.sh
#
# Installs the generator's Debian packages (cairo, giflib) when they are
# missing, builds pelterwick_assetgen (tools/assetgen, a CMake project of its
# own) in build-assetgen/ and runs it on assets/. The game's own build, tests
# and run never need the generator or its libraries. The drawing is
# deterministic, so running it again changes nothing unless the generator did.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-assetgen

pkgs=(cmake ninja-build pkgconf g++ libcairo2-dev libgif-dev)

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if command -v dpkg-query >/dev/null 2>&1; then
    missing=()
    for p in "${pkgs[@]}"; do
        st=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
        [ "$st" = "install ok installed" ] || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "make-assets: installing ${missing[*]}" >&2
        sudo_if_needed apt-get update -q >/dev/null
        sudo_if_needed env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
    fi
fi

cmake -S "$root/tools/assetgen" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"
"$build/pelterwick_assetgen" "$root/assets"
echo "assets written to $root/assets"
