#!/usr/bin/env bash
# Regenerates the game's pictures in assets/: bobidle.png, bobeat.png,
# tomato-splat.gif and the icon pelterwick.png.
#
#   tools/make-assets.sh
#
# Builds pelterwick_assetgen (tools/assetgen) in build-assetgen/ when it is
# missing or out of date, then runs it on assets/. The drawing is
# deterministic, so running it again changes nothing unless the generator did.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-assetgen

prefix=$("$root/tools/setup-deps.sh" game | tail -n 1)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELTERWICK_TESTS=OFF \
    ${prefix:+-DCMAKE_PREFIX_PATH="$prefix"} >/dev/null
cmake --build "$build" --target pelterwick_assetgen
"$build/tools/pelterwick_assetgen" "$root/assets"
echo "assets written to $root/assets"
