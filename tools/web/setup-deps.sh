# shellcheck shell=bash disable=SC2154  # cache_root and the versions come from tools/setup-deps.sh
# The "web" mode of tools/setup-deps.sh, which sources this file after
# defining its helpers (log, quietly, install_missing, fetch_sources) and the
# SDL versions: installs emscripten, chromium and zip, then builds SDL3,
# SDL3_image (its own stb decoders), FreeType (no optional libraries) and
# SDL3_ttf (no HarfBuzz) as static libraries for the web with emcmake, once
# per user, into a private prefix under the user's cache directory named
# after the versions of the four and of emscripten; the prefix counts only
# once it is complete. Prints that prefix on its last line of stdout; quiet
# and quick when everything is already in place.
#
# The sources are Debian's: the next release's source packages of SDL3,
# SDL3_image, SDL3_ttf and FreeType, Debian's patches applied.
# tools/web/build.sh builds the web game with the prefix.

web_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FT_VER=2.13.3

if ! command -v dpkg-query >/dev/null 2>&1; then
    log "the web build is made with Debian's emscripten: this is no Debian system"
    exit 1
fi
# emscripten brings clang, lld, binaryen, Node.js and the acorn parser its
# linker runs; chromium runs the page in the tests; zip packs the download.
web_pkgs=(emscripten chromium zip cmake ninja-build xz-utils dpkg-dev python3 fonts-comic-neue)
install_missing "${web_pkgs[@]}"

# The libraries are tied to the compiler that built them.
emcc_ver=$(emcc --version | sed -n '1s/.* \([0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*\).*/\1/p')
if [ -z "$emcc_ver" ]; then
    log "cannot read emcc's version"
    exit 1
fi
web_prefix=$cache_root/web-sdl3-$SDL_VER-image-$IMG_VER-ttf-$TTF_VER-freetype-$FT_VER-emcc-$emcc_ver
if [ -f "$web_prefix/.complete" ]; then
    echo "$web_prefix"
    exit 0
fi

# One build at a time per user: a second run waits for the first and then
# finds the prefix complete.
mkdir -p "$cache_root"
exec 9>"$cache_root/web-build.lock"
if ! flock -n 9; then
    log "waiting for another build of the web libraries to finish"
    flock 9
fi
if [ -f "$web_prefix/.complete" ]; then
    echo "$web_prefix"
    exit 0
fi

log "building SDL3 $SDL_VER, SDL3_image $IMG_VER, SDL3_ttf $TTF_VER and FreeType $FT_VER for the web (emscripten $emcc_ver) into $web_prefix (once for this user)"
web_started=$(date +%s)
work=$cache_root/web-src
rm -rf "$work"
fetch_sources "$work/dl" "$work/apt" libsdl3 libsdl3-image libsdl3-ttf freetype

# Unpacks a source package with Debian's patches applied, after checking
# that its upstream version is the one the prefix is named after.
web_unpack() { # source package, upstream version, folder
    local dsc
    dsc=$(find "$work/dl" -maxdepth 1 -name "$1_*.dsc" | head -n 1)
    case ${dsc##*/} in
    "$1_$2"[+-]*) ;;
    *)
        log "the archive's $1 is ${dsc##*/}, not version $2: update the versions in tools/setup-deps.sh"
        exit 1
        ;;
    esac
    quietly dpkg-source -x "$dsc" "$work/$3"
}
web_unpack libsdl3 "$SDL_VER" SDL3
web_unpack libsdl3-image "$IMG_VER" SDL3_image
web_unpack libsdl3-ttf "$TTF_VER" SDL3_ttf
web_unpack freetype "$FT_VER" freetype

# Emscripten 3.1.6 (Debian 12) is older than SDL 3.2 expects: a header
# forced into every C file supplies what it lacks, and a file CMake reads at
# each project() clears the LINUX its toolchain file leaves set (see the two
# files); both change nothing with newer emscriptens.
web_build() { # source dir, build dir, extra cmake args...
    local src=$1 bld=$2
    shift 2
    local log_file=$bld.log
    {
        emcmake cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$web_prefix" -DCMAKE_PREFIX_PATH="$web_prefix" \
            -DCMAKE_FIND_ROOT_PATH="$web_prefix" -DCMAKE_INSTALL_LIBDIR=lib \
            -DCMAKE_PROJECT_INCLUDE="$web_dir/project-include.cmake" \
            -DCMAKE_C_FLAGS="-include $web_dir/compat.h" -DBUILD_SHARED_LIBS=OFF "$@" &&
            cmake --build "$bld" &&
            cmake --install "$bld"
    } >"$log_file" 2>&1 || { tail -n 40 "$log_file" >&2; exit 1; }
}

rm -rf "$web_prefix"
web_build "$work/SDL3" "$work/build-SDL3" -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
web_build "$work/freetype" "$work/build-freetype" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
web_build "$work/SDL3_image" "$work/build-SDL3_image" -DSDLIMAGE_VENDORED=OFF \
    -DSDLIMAGE_BACKEND_STB=ON -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF \
    -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
web_build "$work/SDL3_ttf" "$work/build-SDL3_ttf" -DSDLTTF_VENDORED=OFF \
    -DSDLTTF_HARFBUZZ=OFF -DSDLTTF_PLUTOSVG=OFF -DSDLTTF_SAMPLES=OFF -DSDLTTF_TESTS=OFF

# FreeType installs no licence: the packer ships the one of its sources.
for lib in SDL3 SDL3_image SDL3_ttf; do
    if [ ! -f "$web_prefix/share/licenses/$lib/LICENSE.txt" ]; then
        log "$lib installed no LICENSE.txt"
        exit 1
    fi
done
mkdir -p "$web_prefix/share/licenses/freetype"
cp "$work/freetype/LICENSE.TXT" "$work/freetype/docs/FTL.TXT" "$web_prefix/share/licenses/freetype/"
touch "$web_prefix/.complete"
rm -rf "$work"
log "the web libraries are ready in $web_prefix ($(($(date +%s) - web_started)) s)"
echo "$web_prefix"
