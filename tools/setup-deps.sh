#!/usr/bin/env bash
# Makes sure this machine can build (and, with "test", test) Pelterwick.
#
#   tools/setup-deps.sh game     packages to build and run the game
#   tools/setup-deps.sh test     the above plus what the test suite drives,
#                                the web set-up below included
#   tools/setup-deps.sh windows  what cross-builds the game for Windows and
#                                runs it under Wine (tools/windows/setup-deps.sh)
#   tools/setup-deps.sh web      what builds the game for the web browser and
#                                tests it in headless Chromium (tools/web/setup-deps.sh)
#
# Prints the CMake prefix path to use for SDL3 on its last line of stdout
# (empty when the system's own SDL3 packages are used). Everything else goes
# to stderr. Quiet and quick when everything is already in place.
#
# SDL3, SDL3_image and SDL3_ttf: a machine that has them as packages uses
# those. Where the archive offers them (Debian 13 and later) they are
# installed from it and nothing is built. Otherwise (Debian 12) they are
# built once from the source packages of the next Debian release into a
# private prefix under the user's cache directory, named after the three
# versions.
set -euo pipefail

mode=${1:-game}

SDL_VER=3.2.10
IMG_VER=3.2.4
TTF_VER=3.2.2
SRC_SUITE=trixie
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/pelterwick
prefix=$cache_root/sdl3-$SDL_VER-image-$IMG_VER-ttf-$TTF_VER

log() { printf 'setup: %s\n' "$*" >&2; }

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

# --- Debian packages -------------------------------------------------------
game_pkgs=(cmake ninja-build pkgconf g++ xz-utils fonts-comic-neue)
sdl_pkgs=(libsdl3-dev libsdl3-image-dev libsdl3-ttf-dev)
# SDL builds its OpenGL renderer and its EGL support only where the GL and
# EGL headers are there (libgl-dev, libegl-dev); without them it could draw
# with nothing but its software renderer, even on a GPU.
sdl_build_pkgs=(libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev
    libxfixes-dev libxss-dev libxkbcommon-dev libfreetype-dev libharfbuzz-dev
    libpng-dev zlib1g-dev libgl1 libegl1 libgl-dev libegl-dev)
test_pkgs=(libgtest-dev libbenchmark-dev libx11-dev xvfb xauth xdotool x11-xserver-utils imagemagick appstream strace)
# The renderer tests ask SDL's default renderer, which draws with OpenGL:
# Mesa's GLX and EGL drivers, on the CPU (llvmpipe) where there is no GPU.
test_pkgs+=(libgl1 libglx-mesa0 libegl1 libegl-mesa0 libgl1-mesa-dri)

have_system_sdl() {
    command -v pkg-config >/dev/null 2>&1 &&
        pkg-config --exists sdl3 sdl3-image sdl3-ttf 2>/dev/null
}

installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

# True when apt, as it is configured now, could install all the packages.
apt_can_install() {
    command -v apt-get >/dev/null 2>&1 &&
        apt-get install -s -q --no-install-recommends "$@" >/dev/null 2>&1
}

# A set-up started by another one (test mode starts the web one) skips the
# update its parent made.
apt_updated=${PELTERWICK_APT_UPDATED:-0}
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

# Downloads source packages (name=version ...) into DL_DIR through a private
# apt configuration in APT_DIR with one deb-src entry that reuses the address
# and keyring of this machine's own Debian entry, so the system's sources stay
# as they are.
fetch_sources() { # dl dir, apt dir, name=version...
    local dl=$1 apt=$2
    shift 2
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/none" "$dl"
    local debian_sources=/etc/apt/sources.list.d/debian.sources
    local uri="" keyring=""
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

    cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $uri $SRC_SUITE main
EOF
    local apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list"
        -o "Dir::Etc::SourceParts=$apt/none"
        -o "Dir::State::Lists=$apt/lists"
        -o "Dir::Cache=$apt/cache"
        -o "APT::Sandbox::User=root")
    quietly apt-get "${apt_opts[@]}" update
    (cd "$dl" && quietly apt-get "${apt_opts[@]}" source --download-only "$@")
}

if [ "$mode" = windows ]; then
    # shellcheck source=tools/windows/setup-deps.sh
    . "$(dirname "$0")/windows/setup-deps.sh"
    exit 0
fi
if [ "$mode" = web ]; then
    # shellcheck source=tools/web/setup-deps.sh
    . "$(dirname "$0")/web/setup-deps.sh"
    exit 0
fi

# Where SDL3 comes from: "system" (installed, or installed now from the
# archive) or "private" (the prefix, built below unless a run before did).
# A complete private build is used without asking apt, which keeps the
# commands quick on Debian 12; everywhere else apt is asked, after an update
# when the lists as they are do not offer the three.
wanted=("${game_pkgs[@]}")
[ "$mode" = test ] && wanted+=("${test_pkgs[@]}")
sdl_from=private
if have_system_sdl; then
    sdl_from=system
elif [ ! -f "$prefix/.complete" ] && command -v dpkg-query >/dev/null 2>&1; then
    if apt_can_install "${sdl_pkgs[@]}" ||
        { apt_update_once && apt_can_install "${sdl_pkgs[@]}"; }; then
        sdl_from=system
        wanted+=("${sdl_pkgs[@]}")
    else
        wanted+=("${sdl_build_pkgs[@]}")
    fi
fi

if command -v dpkg-query >/dev/null 2>&1; then
    install_missing "${wanted[@]}"
    if [ "$mode" = test ]; then
        # The fuzz test builds with clang's libFuzzer, which comes with the
        # compiler runtime of the same version: libclang-rt-N-dev for clang N.
        # Without any clang, the distribution's default clang and its
        # runtime, which match.
        if command -v clang++ >/dev/null 2>&1; then
            clang_major=$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
            if [ -n "$clang_major" ]; then
                rt=libclang-rt-$clang_major-dev
                if ! installed "$rt"; then
                    if apt_can_install "$rt" || { apt_update_once && apt_can_install "$rt"; }; then
                        install_missing "$rt"
                    else
                        log "no $rt in the archive for clang $clang_major: the fuzz test cannot link"
                    fi
                fi
            fi
        else
            install_missing clang libclang-rt-dev
        fi
        # The browser tests: emscripten, chromium and the web libraries.
        PELTERWICK_APT_UPDATED=$apt_updated "$(dirname "$0")/setup-deps.sh" web >/dev/null
    fi
fi

if [ $sdl_from = system ] && have_system_sdl; then
    echo ""
    exit 0
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# --- SDL3 from source packages ----------------------------------------------
log "building SDL3 $SDL_VER, SDL3_image $IMG_VER, SDL3_ttf $TTF_VER into $prefix (once for this user)"
work=$cache_root/src
rm -rf "$work"

fetch_sources "$work/dl" "$work/apt" \
    "libsdl3=$SDL_VER+ds-1" "libsdl3-image=$IMG_VER+ds-1+deb13u1" "libsdl3-ttf=$TTF_VER+ds-1"

unpack() { # name pattern
    local tarball
    tarball=$(ls "$work"/dl/"$1"_*.orig.tar.* | head -n 1)
    tar -xf "$tarball" -C "$work"
}
unpack libsdl3
unpack libsdl3-image
unpack libsdl3-ttf

build() { # source dir, extra cmake args...
    local src=$1
    shift
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_INSTALL_LIBDIR=lib "$@" >"$src/build.log" 2>&1 ||
        { tail -n 40 "$src/build.log" >&2; exit 1; }
    cmake --build "$src/build" >>"$src/build.log" 2>&1 ||
        { tail -n 40 "$src/build.log" >&2; exit 1; }
    cmake --install "$src/build" >>"$src/build.log" 2>&1 ||
        { tail -n 40 "$src/build.log" >&2; exit 1; }
}

rm -rf "$prefix"
build "$work/SDL3-$SDL_VER" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_WAYLAND=OFF \
    -DSDL_STATIC=OFF -DSDL_SHARED=ON
build "$work/SDL3_image-$IMG_VER" -DSDLIMAGE_VENDORED=OFF -DSDLIMAGE_AVIF=OFF \
    -DSDLIMAGE_JXL=OFF -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF \
    -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
build "$work/SDL3_ttf-$TTF_VER" -DSDLTTF_VENDORED=OFF -DSDLTTF_HARFBUZZ=ON \
    -DSDLTTF_PLUTOSVG=OFF -DSDLTTF_SAMPLES=OFF -DSDLTTF_TESTS=OFF
touch "$prefix/.complete"
rm -rf "$work"
log "SDL3 ready in $prefix"
echo "$prefix"
