# shellcheck shell=bash disable=SC2154  # cache_root and the versions come from tools/setup-deps.sh
# The "windows" mode of tools/setup-deps.sh, which sources this file after
# defining its helpers (log, quietly, install_missing, fetch_sources) and the
# SDL versions: installs the mingw-w64 cross compilers and Wine, then
# cross-builds SDL3, SDL3_image, SDL3_ttf, FreeType and HarfBuzz as DLLs,
# and GoogleTest as static libraries, into a private prefix under the user's
# cache directory, once per user. Prints that prefix on its last line of
# stdout; quiet and quick when everything is already in place.
#
# The sources are Debian's: the next release's source packages of SDL3,
# SDL3_image, SDL3_ttf, FreeType and HarfBuzz (Debian's patches applied),
# and this machine's own googletest sources in /usr/src/googletest.

win_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FT_VER=2.13.3
HB_VER=10.2.0
# The options below, as the prefix's name knows them: raised whenever they
# change, so that a prefix built otherwise is not taken for this one.
WIN_OPTIONS=2

if ! command -v dpkg-query >/dev/null 2>&1; then
    log "the Windows build is made with Debian's mingw-w64 and Wine: this is no Debian system"
    exit 1
fi
win_pkgs=(cmake ninja-build pkgconf xz-utils dpkg-dev zip unzip fonts-comic-neue googletest
    g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64)
install_missing "${win_pkgs[@]}"

gtest_ver=$(dpkg-query -W -f='${Version}' googletest)
gtest_ver=${gtest_ver%-*}
win_prefix=$cache_root/win64-sdl3-$SDL_VER-image-$IMG_VER-ttf-$TTF_VER-freetype-$FT_VER-harfbuzz-$HB_VER-gtest-$gtest_ver-options-$WIN_OPTIONS
if [ -f "$win_prefix/.complete" ]; then
    echo "$win_prefix"
    exit 0
fi

# One build at a time per user: a second run waits for the first and then
# finds the prefix complete.
mkdir -p "$cache_root"
exec 9>"$cache_root/win64-build.lock"
if ! flock -n 9; then
    log "waiting for another build of the Windows libraries to finish"
    flock 9
fi
if [ -f "$win_prefix/.complete" ]; then
    echo "$win_prefix"
    exit 0
fi

log "building SDL3 $SDL_VER, SDL3_image $IMG_VER, SDL3_ttf $TTF_VER, FreeType $FT_VER, HarfBuzz $HB_VER and GoogleTest $gtest_ver for Windows into $win_prefix (once for this user)"
work=$cache_root/win64-src
rm -rf "$work"
fetch_sources "$work/dl" "$work/apt" libsdl3 libsdl3-image libsdl3-ttf freetype harfbuzz

# Unpacks a source package with Debian's patches applied, after checking
# that its upstream version is the one the prefix is named after.
win_unpack() { # source package, upstream version, folder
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
win_unpack libsdl3 "$SDL_VER" SDL3
win_unpack libsdl3-image "$IMG_VER" SDL3_image
win_unpack libsdl3-ttf "$TTF_VER" SDL3_ttf
win_unpack freetype "$FT_VER" freetype
win_unpack harfbuzz "$HB_VER" harfbuzz

win_build() { # source dir, build dir, extra cmake args...
    local src=$1 bld=$2
    shift 2
    local log_file=$bld.log
    {
        cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$win_dir/toolchain-mingw64.cmake" \
            -DCMAKE_INSTALL_PREFIX="$win_prefix" -DCMAKE_PREFIX_PATH="$win_prefix" \
            -DCMAKE_INSTALL_LIBDIR=lib "$@" &&
            cmake --build "$bld" &&
            cmake --install "$bld"
    } >"$log_file" 2>&1 || { tail -n 40 "$log_file" >&2; exit 1; }
}

rm -rf "$win_prefix"
# Debian's SDL3 source lacks the precompiled Direct3D shaders, so the Windows
# game draws with SDL's OpenGL, OpenGL ES, Vulkan, GPU and software renderers.
# Nor does SDL use the rest of DirectX: the game plays no sound and reads no
# joystick, and SDL's video would only ask DXGI for the displays' refresh
# rates and HDR, which the game never uses, at every start: under Wine each
# DXGI factory starts its Direct3D on OpenGL, 0.2 s of the first frame.
win_build "$work/SDL3" "$work/build-SDL3" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DSDL_STATIC=OFF -DSDL_SHARED=ON \
    -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF \
    -DSDL_DIRECTX=OFF -DHAVE_DXGI1_6_H=OFF
win_build "$work/freetype" "$work/build-freetype" -DBUILD_SHARED_LIBS=ON \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# HarfBuzz shapes SDL3_ttf's text with the font's own kerning and
# ligatures, as the Linux game's SDL3_ttf does: the same text on both.
# It reads the font through FreeType, needs nothing else, and locks with
# Windows's own critical sections rather than POSIX threads, whose runtime
# would be one more DLL to ship.
win_build "$work/harfbuzz" "$work/build-harfbuzz" -DBUILD_SHARED_LIBS=ON \
    -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON
# SDL3_image with its own PNG and GIF decoders: no image library to ship.
win_build "$work/SDL3_image" "$work/build-SDL3_image" -DSDLIMAGE_VENDORED=OFF \
    -DSDLIMAGE_BACKEND_STB=ON -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF \
    -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
win_build "$work/SDL3_ttf" "$work/build-SDL3_ttf" -DSDLTTF_VENDORED=OFF \
    -DSDLTTF_HARFBUZZ=ON -DSDLTTF_PLUTOSVG=OFF -DSDLTTF_SAMPLES=OFF -DSDLTTF_TESTS=OFF
win_build /usr/src/googletest "$work/build-googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# FreeType and HarfBuzz install no licence: the packer ships the ones of
# their sources.
mkdir -p "$win_prefix/share/licenses/freetype" "$win_prefix/share/licenses/harfbuzz"
cp "$work/freetype/LICENSE.TXT" "$work/freetype/docs/FTL.TXT" "$win_prefix/share/licenses/freetype/"
# HarfBuzz's tables of the Universal Shaping Engine are made from data
# under a licence of their own.
cp "$work/harfbuzz/COPYING" "$win_prefix/share/licenses/harfbuzz/"
cp "$work/harfbuzz/src/ms-use/COPYING" "$win_prefix/share/licenses/harfbuzz/ms-use-COPYING"
touch "$win_prefix/.complete"
rm -rf "$work"
log "the Windows libraries are ready in $win_prefix"
echo "$win_prefix"
