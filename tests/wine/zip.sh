#!/usr/bin/env bash
# Set-up of the end-to-end tests under Wine: packs the player's zip from the
# Windows build (tools/windows/pack.sh, which prints its size), unpacks it
# into a fresh folder whose name has spaces and non-ASCII letters, as a
# player may choose, checks that the licences of what it ships are in its
# licences/ folder, and builds the host's pixel reader the checks use.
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
# The licences in one folder, spelt as in the web zip: one for the game and
# one for each thing shipped beside it.
licences=$(dirname "$exe")/licences
[ -d "$licences" ] || { echo "zip.sh: the zip has no licences folder" >&2; exit 1; }
strays=$(find "$(dirname "$exe")" -mindepth 1 -maxdepth 1 -type d ! -name licences -printf '%f ')
[ -z "$strays" ] || { echo "zip.sh: folders beside licences: $strays" >&2; exit 1; }
for part in Pelterwick ComicNeue SDL3 SDL3_image SDL3_ttf FreeType HarfBuzz mingw-w64-runtime; do
    [ -n "$(find "$licences" -maxdepth 1 -type f -name "$part[-.]*" -size +0 -print -quit)" ] ||
        { echo "zip.sh: licences/ has no licence of $part" >&2; exit 1; }
done
printf '%s\n' "$(dirname "$exe")" >"$work/game-dir"
cc -O2 -o "$work/ppm_pixels" "$source_dir/tests/e2e/ppm_pixels.c"
echo "unpacked into $(dirname "$exe")"
