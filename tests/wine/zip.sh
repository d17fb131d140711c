#!/usr/bin/env bash
# Set-up of the end-to-end tests under Wine: packs the player's zip from the
# Windows build (tools/windows/pack.sh, which prints its size), unpacks it
# into a fresh folder whose name has spaces and non-ASCII letters, as a
# player may choose, and builds the host's pixel reader the checks use.
#
#   bash zip.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: zip.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$build/wine-e2e
rm -rf "$work"
mkdir -p "$work"
"$source_dir/tools/windows/pack.sh" "$build" | tail -n 1
zip=$(find "$build" -maxdepth 1 -name 'Pelterwick-*-windows-x86_64.zip' -print -quit)
[ -n "$zip" ] || { echo "zip.sh: pack.sh made no zip" >&2; exit 1; }
folder="$work/Spiele für Zoë"
mkdir -p "$folder"
(cd "$folder" && unzip -q "$zip")
exe=$(find "$folder" -name pelterwick.exe -print -quit)
[ -n "$exe" ] || { echo "zip.sh: the zip holds no pelterwick.exe" >&2; exit 1; }
printf '%s\n' "$(dirname "$exe")" >"$work/game-dir"
cc -O2 -o "$work/ppm_pixels" "$source_dir/tests/e2e/ppm_pixels.c"
echo "unpacked into $(dirname "$exe")"
