#!/usr/bin/env bash
# Makes sure this machine can build Pelterwick for the web browser and test
# it there (also reached as `tools/setup-deps.sh web`).
#
# Installs what is missing from Debian's archive (emscripten, chromium, zip,
# CMake and Ninja, the font), then builds SDL3, SDL3_image (its own stb
# decoders), FreeType (no optional libraries) and SDL3_ttf (no HarfBuzz) as
# static libraries for the web with emcmake, once per user, into a private
# prefix under the user's cache directory named after the versions of the
# four and of emscripten. The prefix counts only once it is complete.
#
# Prints that prefix on its last line of stdout; everything else goes to
# stderr. Quiet and quick when everything is already in place.
#
# tools/web/build.sh builds the web game with it:
#   prefix=$(tools/setup-web-deps.sh | tail -n 1)
#   emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
#       -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DPELTERWICK_TESTS=OFF
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
web_tools=$here/web

# The upstream versions built; Debian's revision of each may move on.
SDL_VER=3.2.10
IMG_VER=3.2.4
TTF_VER=3.2.2
FT_VER=2.13.3
SRC_SUITE=trixie
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/pelterwick

log() { printf 'setup-web: %s\n' "$*" >&2; }

# Runs a command with its output kept aside; shows it only when it fails.
quietly() {
    local out
    out=$(mktemp)
    if ! "$@" >"$out" 2>&1; then
        tail -n 40 "$out" >&2
        rm -f "$out"
        return 1
    fi
    rm -f "$out"
}

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

apt_updated=0
apt_update_once() {
    if [ $apt_updated -eq 0 ]; then
        log "apt-get update"
        quietly sudo_if_needed apt-get update
        apt_updated=1
    fi
}

# Installs the packages of the list that are not installed yet.
install_missing() {
    local p missing=()
    for p in "$@"; do installed "$p" || missing+=("$p"); done
    [ ${#missing[@]} -gt 0 ] || return 0
    apt_update_once
    log "installing ${missing[*]}"
    quietly sudo_if_needed env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# --- Debian packages -------------------------------------------------------
# emscripten brings clang, lld, binaryen, Node.js and the acorn parser its
# linker runs; chromium runs the page in the tests; zip packs the download.
web_pkgs=(emscripten chromium zip cmake ninja-build xz-utils python3 fonts-comic-neue)
if command -v dpkg-query >/dev/null 2>&1; then
    install_missing "${web_pkgs[@]}"
fi
for tool in emcc emcmake chromium zip; do
    command -v "$tool" >/dev/null 2>&1 || { log "$tool is missing"; exit 1; }
done

# The libraries are tied to the compiler that built them.
EMCC_VER=$(emcc --version | sed -n '1s/.* \([0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*\).*/\1/p')
[ -n "$EMCC_VER" ] || { log "cannot read emcc's version"; exit 1; }
prefix=$cache_root/web-sdl3-$SDL_VER-image-$IMG_VER-ttf-$TTF_VER-freetype-$FT_VER-emcc-$EMCC_VER

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# One build at a time for this user: a second run waits for the first and
# then finds its prefix complete.
mkdir -p "$cache_root"
exec 9>"$cache_root/web-build.lock"
if ! flock -n 9; then
    log "another run is building the web libraries; waiting for it"
    flock 9
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# --- Emscripten's own environment -------------------------------------------
# emcc's linker runs JavaScript tools that need Debian's acorn, which a
# Node.js from elsewhere does not look for. The sibling scripts export the
# same before they link the game.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten keeps its system libraries prebuilt in a frozen cache;
# nothing is downloaded or rebuilt there.

# --- The four libraries from source packages ---------------------------------
log "building SDL3 $SDL_VER, SDL3_image $IMG_VER, FreeType $FT_VER and SDL3_ttf $TTF_VER" \
    "for the web (emscripten $EMCC_VER) into $prefix (once for this user)"
started=$(date +%s)
work=$cache_root/web-src
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/none" "$work/dl"

# A private apt configuration with one deb-src entry that reuses the address
# and keyring of this machine's own Debian entry, so the system's sources stay
# as they are.
debian_sources=/etc/apt/sources.list.d/debian.sources
uri=""
keyring=""
if [ -f "$debian_sources" ]; then
    uri=$(awk '/^URIs:/ {print $2; exit}' "$debian_sources")
    keyring=$(awk '/^Signed-By:/ {print $2; exit}' "$debian_sources")
fi
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1=="deb" && $0 !~ /security/ {for (i=2;i<=NF;i++) if ($i ~ /:\/\//) {print $i; exit}}' /etc/apt/sources.list)
fi
if [ -z "$uri" ]; then
    log "cannot find the Debian archive address in the apt configuration"
    exit 1
fi
[ -n "$keyring" ] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg

cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $uri $SRC_SUITE main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/none"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache"
    -o "APT::Sandbox::User=root")
quietly apt-get "${apt_opts[@]}" update
(cd "$work/dl" && quietly apt-get "${apt_opts[@]}" source --download-only \
    libsdl3 libsdl3-image libsdl3-ttf freetype)

# Unpacks a source package's upstream tarball and checks that it is the
# upstream version this script builds: name, version, the folder it makes.
unpack() {
    local tarball
    tarball=$(ls "$work"/dl/"$1"_"$2"*.orig.tar.* 2>/dev/null | grep -v -e '\.asc$' -e '-ft2' | head -n 1)
    if [ -z "$tarball" ]; then
        log "$SRC_SUITE no longer has $1 $2 (it has: $(cd "$work/dl" && ls "$1"_*.dsc))"
        exit 1
    fi
    tar -xf "$tarball" -C "$work"
    [ -d "$work/$3" ] || { log "$tarball did not unpack to $3"; exit 1; }
}
unpack libsdl3 "$SDL_VER" "SDL3-$SDL_VER"
unpack libsdl3-image "$IMG_VER" "SDL3_image-$IMG_VER"
unpack libsdl3-ttf "$TTF_VER" "SDL3_ttf-$TTF_VER"
unpack freetype "$FT_VER" "freetype-$FT_VER"

# Emscripten 3.1.6 is older than SDL 3.2 expects: a header forced into every
# C file supplies what it lacks, and a file CMake reads at each project()
# clears the LINUX its toolchain file leaves set (see the two files).
compat_flags="-include $web_tools/compat.h"

build() { # source dir, extra cmake args...
    local src=$1
    shift
    emcmake cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_PROJECT_INCLUDE="$web_tools/project-include.cmake" \
        -DCMAKE_C_FLAGS="$compat_flags" -DBUILD_SHARED_LIBS=OFF "$@" \
        >"$src/build.log" 2>&1 ||
        { tail -n 40 "$src/build.log" >&2; exit 1; }
    cmake --build "$src/build" >>"$src/build.log" 2>&1 ||
        { tail -n 40 "$src/build.log" >&2; exit 1; }
    cmake --install "$src/build" >>"$src/build.log" 2>&1 ||
        { tail -n 40 "$src/build.log" >&2; exit 1; }
}

rm -rf "$prefix"
build "$work/SDL3-$SDL_VER" -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
build "$work/SDL3_image-$IMG_VER" -DSDLIMAGE_VENDORED=OFF -DSDLIMAGE_BACKEND_STB=ON \
    -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF \
    -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
build "$work/freetype-$FT_VER" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build "$work/SDL3_ttf-$TTF_VER" -DSDLTTF_VENDORED=OFF -DSDLTTF_HARFBUZZ=OFF \
    -DSDLTTF_PLUTOSVG=OFF -DSDLTTF_SAMPLES=OFF -DSDLTTF_TESTS=OFF
# The licences that go with the download: SDL's three install their own;
# FreeType is used under its FreeType License.
for name in SDL3 SDL3_image SDL3_ttf; do
    [ -f "$prefix/share/licenses/$name/LICENSE.txt" ] ||
        { log "$name installed no LICENSE.txt"; exit 1; }
done
mkdir -p "$prefix/share/licenses/freetype"
cp "$work/freetype-$FT_VER/docs/FTL.TXT" "$prefix/share/licenses/freetype/FTL.TXT"
touch "$prefix/.complete"
rm -rf "$work"
log "web libraries ready in $prefix ($(($(date +%s) - started)) s)"
echo "$prefix"
