#!/usr/bin/env bash
# Packs the web game built in BUILD_DIR (with emcmake, see
# tools/web/build.sh) into BUILD_DIR/Pelterwick-<version>-web.zip: one
# folder with index.html (the game's page), pelterwick.js, pelterwick.wasm,
# pelterwick.data (the font and the pictures), the page's icon, a short
# README.txt, and the licences of the game and of everything it carries.
# Prints the zip's path on its last line of stdout, after the download's
# size: plain, and compressed as a web server sends it (gzip).
#
#   tools/web/pack.sh build-web
set -euo pipefail

build=${1:?usage: tools/web/pack.sh BUILD_DIR}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=$build/CMakeCache.txt
[ -f "$cache" ] || { echo "pack: $build is not a CMake build folder" >&2; exit 1; }

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -n 1; }
version=$(cache_value CMAKE_PROJECT_VERSION)
sdl_dir=$(cache_value SDL3_DIR)
[ -n "$version" ] || { echo "pack: no project version in $cache" >&2; exit 1; }

game=$build/game
name=Pelterwick-$version-web
# What the browser loads: the page and what it asks for.
served=(pelterwick.js pelterwick.wasm pelterwick.data pelterwick-64.png)
for f in pelterwick.html "${served[@]}"; do
    [ -f "$game/$f" ] || { echo "pack: $game/$f is missing: build the web game first" >&2; exit 1; }
done

# The licences: SDL3, SDL3_image and SDL3_ttf (zlib), FreeType (the
# FreeType License) and HarfBuzz (its MIT-style "Old MIT" licence) from the
# prefix the game was linked against, the font's
# (SIL Open Font License) from Debian's fonts-comic-neue, the game's own (MIT).
licences=$(cd "$sdl_dir/../../../share/licenses" 2>/dev/null && pwd) ||
    { echo "pack: no licences beside the SDL3 of $sdl_dir" >&2; exit 1; }
font_copyright=$(cache_value PELTERWICK_FONT_COPYRIGHT)
[ -f "$font_copyright" ] ||
    { echo "pack: the font's licence (Debian's fonts-comic-neue) was not found" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
out=$stage/$name
mkdir -p "$out/licences"
cp "$game/pelterwick.html" "$out/index.html"
for f in "${served[@]}"; do cp "$game/$f" "$out/$f"; done
for lib in SDL3 SDL3_image SDL3_ttf; do
    cp "$licences/$lib/LICENSE.txt" "$out/licences/$lib-LICENSE.txt"
done
cp "$licences/freetype/FTL.TXT" "$out/licences/FreeType-FTL.TXT"
cp "$licences/harfbuzz/COPYING" "$out/licences/HarfBuzz-COPYING"
cp "$font_copyright" "$out/licences/ComicNeue-copyright"
cp "$source_dir/LICENSE" "$out/licences/Pelterwick-LICENSE"
cat >"$out/README.txt" <<EOF
Pelterwick $version for the web browser.

Serve this folder with any static web server and open it in a browser,
for example:

    python3 -m http.server --bind 127.0.0.1 8000

then http://127.0.0.1:8000/ . The page does not open from file:// (the
browser refuses to load the game's files from there). The saves stay in
the browser's storage for this site.

licences/ holds the game's licence and those of SDL3, SDL3_image,
SDL3_ttf, FreeType, HarfBuzz and the Comic Neue font, which the game
carries.
EOF

zip_path=$(cd "$build" && pwd)/$name.zip
rm -f "$zip_path"
(cd "$stage" && TZ=UTC zip -q -X -r -9 "$zip_path" "$name")

plain=0
compressed=0
for f in index.html "${served[@]}"; do
    plain=$((plain + $(stat -c %s "$out/$f")))
    compressed=$((compressed + $(gzip -9 -c "$out/$f" | wc -c)))
done
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1000000 }'; }
echo "download: $plain bytes ($(mb $plain)) plain, $compressed bytes ($(mb $compressed)) gzip-compressed"
echo "zip: $(stat -c %s "$zip_path") bytes ($(mb "$(stat -c %s "$zip_path")"))"
echo "$zip_path"
