# shellcheck shell=bash disable=SC2154  # cache_root and the versions come from tools/setup-deps.sh
# The "web" mode of tools/setup-deps.sh, which sources this file after
# defining its helpers (log, quietly, install_missing, fetch_sources) and the
# SDL versions: installs emscripten, zip, Node.js with npm, and the browsers
# the tests drive (chromium, firefox-esr), installs the tests' browser
# driver (puppeteer-core, tools/web/package-lock.json) with npm ci, then
# builds SDL3, SDL3_image (its own stb decoders), FreeType (no optional
# libraries), HarfBuzz (on that FreeType) and SDL3_ttf (with HarfBuzz, as
# on the desktop) as static libraries for the web with emcmake, once per
# user, into a private prefix under the user's cache directory named after
# the versions of the five and of emscripten, and after the WebAssembly
# SIMD SDL3 is built for; the prefix counts only once it is complete.
# Prints that prefix on its last line of stdout; quiet and quick when
# everything is already in place.
#
# The sources are Debian's: the next release's source packages of SDL3,
# SDL3_image, SDL3_ttf, FreeType and HarfBuzz, Debian's patches applied.
# tools/web/build.sh builds the web game with the prefix.

web_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FT_VER=2.13.3
HB_VER=10.2.0

if ! command -v dpkg-query >/dev/null 2>&1; then
    log "the web build is made with Debian's emscripten: this is no Debian system"
    exit 1
fi
# emscripten brings clang, lld, binaryen, Node.js and the acorn parser its
# linker runs; chromium and firefox-esr run the page in the tests, driven
# from Node.js; zip packs the download.
web_pkgs=(emscripten chromium firefox-esr zip cmake ninja-build xz-utils dpkg-dev python3 fonts-comic-neue)
# A Node.js and npm from elsewhere (a machine that has them already) serve
# as well as Debian's.
command -v node >/dev/null 2>&1 || web_pkgs+=(nodejs)
command -v npm >/dev/null 2>&1 || web_pkgs+=(npm)
install_missing "${web_pkgs[@]}"

# The tests' browser driver, exactly as the lock file has it, into
# tools/web/node_modules; again only when the lock file changed since.
npm_stamp=$web_dir/node_modules/.pelterwick-lock
if ! cmp -s "$web_dir/package-lock.json" "$npm_stamp" 2>/dev/null; then
    log "installing the browser driver for the web tests (npm ci)"
    (cd "$web_dir" && quietly npm ci --no-audit --no-fund)
    cp "$web_dir/package-lock.json" "$npm_stamp"
fi

# The libraries are tied to the compiler that built them.
emcc_ver=$(emcc --version | sed -n '1s/.* \([0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*\).*/\1/p')
if [ -z "$emcc_ver" ]; then
    log "cannot read emcc's version"
    exit 1
fi
# SDL3 is built for WebAssembly SIMD: emscripten translates the SSE
# intrinsics of SDL's blitters and fills (up to SSE4.1) into it, and every
# browser the game supports runs it. compat.h turns those paths on, and the
# game's link tells SDL the CPU has them (tools/web/web.cmake).
web_sdl_simd_flags="-msimd128 -msse4.1"
web_prefix=$cache_root/web-sdl3-$SDL_VER-image-$IMG_VER-ttf-$TTF_VER-freetype-$FT_VER-harfbuzz-$HB_VER-emcc-$emcc_ver-simd128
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

log "building SDL3 $SDL_VER, SDL3_image $IMG_VER, SDL3_ttf $TTF_VER, FreeType $FT_VER and HarfBuzz $HB_VER for the web (emscripten $emcc_ver) into $web_prefix (once for this user)"
web_started=$(date +%s)
work=$cache_root/web-src
rm -rf "$work"
fetch_sources "$work/dl" "$work/apt" libsdl3 libsdl3-image libsdl3-ttf freetype harfbuzz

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
web_unpack harfbuzz "$HB_VER" harfbuzz

# Emscripten 3.1.6 (Debian 12) is older than SDL 3.2 expects: a header
# forced into every C file supplies what it lacks, and a file CMake reads at
# each project() clears the LINUX its toolchain file leaves set (see the two
# files); both change nothing with newer emscriptens.
web_build() { # source dir, build dir, extra C flags, extra cmake args...
    local src=$1 bld=$2 cflags=$3
    shift 3
    local log_file=$bld.log
    {
        emcmake cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$web_prefix" -DCMAKE_PREFIX_PATH="$web_prefix" \
            -DCMAKE_FIND_ROOT_PATH="$web_prefix" -DCMAKE_INSTALL_LIBDIR=lib \
            -DCMAKE_PROJECT_INCLUDE="$web_dir/project-include.cmake" \
            -DCMAKE_C_FLAGS="-include $web_dir/compat.h${cflags:+ $cflags}" -DBUILD_SHARED_LIBS=OFF "$@" &&
            cmake --build "$bld" &&
            cmake --install "$bld"
    } >"$log_file" 2>&1 || { tail -n 40 "$log_file" >&2; exit 1; }
}

rm -rf "$web_prefix"
web_build "$work/SDL3" "$work/build-SDL3" "$web_sdl_simd_flags" -DSDL_STATIC=ON -DSDL_SHARED=OFF \
    -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
web_build "$work/freetype" "$work/build-freetype" "" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
web_build "$work/SDL3_image" "$work/build-SDL3_image" "" -DSDLIMAGE_VENDORED=OFF \
    -DSDLIMAGE_BACKEND_STB=ON -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF \
    -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
# HarfBuzz shapes the text as the desktop's SDL3_ttf does (kerning and the
# font's other positioning): the same line has the same width. Its
# optional parts the game never asks for are left out, and it is built for
# size: the page downloads it. The page has one thread: HarfBuzz is built
# without threads (HB_NO_MT), so that nothing asks the game's link for them.
web_build "$work/harfbuzz" "$work/build-harfbuzz" "" -DHB_HAVE_FREETYPE=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON \
    -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_CAIRO=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-Oz -DNDEBUG -DHB_NO_MT -DHB_LEAN -DHB_NO_AAT"
web_build "$work/SDL3_ttf" "$work/build-SDL3_ttf" "" -DSDLTTF_VENDORED=OFF \
    -DSDLTTF_HARFBUZZ=ON -DSDLTTF_PLUTOSVG=OFF -DSDLTTF_SAMPLES=OFF -DSDLTTF_TESTS=OFF

# FreeType and HarfBuzz install no licence: the packer ships the ones of
# their sources.
for lib in SDL3 SDL3_image SDL3_ttf; do
    if [ ! -f "$web_prefix/share/licenses/$lib/LICENSE.txt" ]; then
        log "$lib installed no LICENSE.txt"
        exit 1
    fi
done
mkdir -p "$web_prefix/share/licenses/freetype"
cp "$work/freetype/LICENSE.TXT" "$work/freetype/docs/FTL.TXT" "$web_prefix/share/licenses/freetype/"
mkdir -p "$web_prefix/share/licenses/harfbuzz"
cp "$work/harfbuzz/COPYING" "$web_prefix/share/licenses/harfbuzz/"
touch "$web_prefix/.complete"
rm -rf "$work"
log "the web libraries are ready in $web_prefix ($(($(date +%s) - web_started)) s)"
echo "$web_prefix"
