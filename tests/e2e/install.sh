#!/usr/bin/env bash
# The installed game: cmake --install into a scratch prefix gives a launcher,
# the executable, its assets, a desktop entry, the icon at four sizes and as
# SVG, valid AppStream metadata, the licences and (when SDL3 came from the
# private cache) the SDL3 libraries, found through the RPATH. The
# launcher starts the game from any working directory; it plays, closes with
# exit code 0 and saves. Then the same with the options a distribution's
# package sets: the launcher in games/, the font as a link to the system's
# font file.
#
#   bash install.sh GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS BUILD_DIR CMAKE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
BUILD_DIR=$5
CMAKE=$6
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
e2e_setup "$1" "$2" "$3" "$4"
BUILT_GAME=$E2E_GAME_BIN

PREFIX="$E2E_TMP/prefix"
"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_TMP/install.log" 2>&1 ||
    { cat "$E2E_TMP/install.log" >&2; e2e_fail "cmake --install failed"; }

e2e_log "installed: $(cd "$PREFIX" && find . -type f | sort | tr '\n' ' ')"
for f in bin/pelterwick libexec/pelterwick/pelterwick \
         share/pelterwick/ComicNeue-Regular.otf share/pelterwick/bobidle.png \
         share/pelterwick/bobeat.png share/pelterwick/tomato-splat.gif \
         share/doc/pelterwick/LICENSE share/doc/pelterwick/ComicNeue-copyright; do
    [ -f "$PREFIX/$f" ] || e2e_fail "the install lacks $f"
done
[ -x "$PREFIX/bin/pelterwick" ] || e2e_fail "bin/pelterwick is not executable"

# The AppStream metadata: one file named after its component id, valid, and
# naming the desktop entry installed under that same id.
metainfo=("$PREFIX"/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || e2e_fail "expected one metainfo file, got: ${metainfo[*]}"
app_id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "${metainfo[0]}")
[ "$(basename "${metainfo[0]}")" = "$app_id.metainfo.xml" ] ||
    e2e_fail "the metainfo file $(basename "${metainfo[0]}") is not named after its id $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "${metainfo[0]}" ||
    e2e_fail "the metainfo does not launch $app_id.desktop"
for tag in summary description screenshot; do
    grep -q "<$tag" "${metainfo[0]}" || e2e_fail "the metainfo has no <$tag>"
done
grep -q '<developer id="[^"]\+">' "${metainfo[0]}" || e2e_fail "the metainfo names no developer with an id"
# The metainfo is in today's form (<developer id=...><name>), which AppStream
# 1.0 and newer validate strictly. Older validators (0.16 on Debian 12) do not
# know that form: there every warning and error still fails, but the notes
# (the unknown <developer> tag) that --strict would count do not.
as_version=$(appstreamcli --version | sed -n 's/.*version: *\([0-9][0-9]*\)\..*/\1/p' | head -n 1)
[ -n "$as_version" ] || e2e_fail "cannot tell the version of appstreamcli: $(appstreamcli --version)"
as_strict=()
[ "$as_version" -ge 1 ] && as_strict=(--strict)
if ! appstreamcli validate --no-net ${as_strict[@]+"${as_strict[@]}"} "${metainfo[0]}" \
    >"$E2E_TMP/validate.log" 2>&1 || grep -q '^[EW]: ' "$E2E_TMP/validate.log"; then
    cat "$E2E_TMP/validate.log" >&2
    e2e_fail "appstreamcli $(appstreamcli --version | head -n 1) ${as_strict[*]} does not accept the metainfo"
fi
e2e_log "appstreamcli (major version $as_version) validate --no-net ${as_strict[*]}: accepted"
DESKTOP="$PREFIX/share/applications/$app_id.desktop"
[ -f "$DESKTOP" ] || e2e_fail "the install lacks share/applications/$app_id.desktop"
grep -qx 'Exec=pelterwick' "$DESKTOP" || e2e_fail "the desktop entry does not start pelterwick"
grep -qx 'Icon=pelterwick' "$DESKTOP" || e2e_fail "the desktop entry does not name the icon"
grep -qx "StartupWMClass=$app_id" "$DESKTOP" || e2e_fail "the desktop entry's StartupWMClass is not $app_id"

# The icon in the hicolor theme at every size, and as SVG.
ICONS="$PREFIX/share/icons/hicolor"
for size in 48 64 128 256; do
    png="$ICONS/${size}x${size}/apps/pelterwick.png"
    [ -f "$png" ] || e2e_fail "the install lacks the ${size} px icon"
    got=$(identify -format '%wx%h' "$png") || e2e_fail "the ${size} px icon is not a picture"
    [ "$got" = "${size}x${size}" ] || e2e_fail "the ${size} px icon is $got"
done
svg="$ICONS/scalable/apps/pelterwick.svg"
[ -f "$svg" ] || e2e_fail "the install lacks the scalable icon"
grep -q '<svg' "$svg" || e2e_fail "the scalable icon is not SVG"

# The licences: the game's, the font's (SIL Open Font License) and, when the
# SDL3 libraries came with the install, theirs (zlib).
grep -q 'MIT License' "$PREFIX/share/doc/pelterwick/LICENSE" || e2e_fail "LICENSE is not the game's licence"
grep -q 'SIL OPEN FONT LICENSE' "$PREFIX/share/doc/pelterwick/ComicNeue-copyright" ||
    e2e_fail "the font's licence is not the SIL Open Font License"
if [ -d "$PREFIX/lib/pelterwick" ]; then
    for lib in SDL3 SDL3_image SDL3_ttf; do
        f="$PREFIX/share/doc/pelterwick/$lib-LICENSE.txt"
        [ -f "$f" ] || e2e_fail "the bundled $lib comes without its licence"
        grep -q "This software is provided 'as-is'" "$f" || e2e_fail "$lib-LICENSE.txt is not the zlib licence"
    done
elif ls "$PREFIX"/share/doc/pelterwick/SDL3* >/dev/null 2>&1; then
    e2e_fail "SDL3 licences installed without the libraries"
fi

# Every SDL3 library the installed game loads is the system's own or one
# that came with the install, never one left in a build or cache folder.
GAME="$PREFIX/libexec/pelterwick/pelterwick"
sdl_libs=$(ldd "$GAME" | awk '/libSDL3/ { print $1, $3 }')
[ "$(printf '%s\n' "$sdl_libs" | grep -c .)" -eq 3 ] || e2e_fail "expected three SDL3 libraries, got: $sdl_libs"
while read -r name path; do
    path=$(realpath -m "$path")
    case "$path" in
    "$PREFIX"/lib/pelterwick/*) ;;
    /usr/lib/* | /lib/*) ;;
    *) e2e_fail "$name resolves outside the install and the system: $path" ;;
    esac
done <<<"$sdl_libs"
e2e_log "SDL3 libraries: $(printf '%s' "$sdl_libs" | tr '\n' ';')"

# The launcher, started from an unrelated folder, finds its assets.
E2E_GAME_BIN="$PREFIX/bin/pelterwick"
e2e_new_home installed
e2e_start_game "$NEW_HOME" "$E2E_TMP"
e2e_wait_window
size=$(e2e_window_size)
[ "$size" = "960x540" ] || e2e_fail "the window is $size, expected 960x540"
# The window's class is the desktop entry's id: docks find the entry by it.
app_id_re=$(printf '%s' "$app_id" | sed 's/[.]/\\./g')
xdotool search --class "^$app_id_re\$" 2>/dev/null | grep -qx "$WID" ||
    e2e_fail "the window's X11 class is not $app_id"
e2e_log "the window's X11 class is $app_id"
sleep 1.2  # past Bob's first second
e2e_shot installed
bob=$(e2e_count "$SHOT" 0 137 960 378 "$E2E_NOT_WHITE")
[ "$bob" -ge 3000 ] || e2e_fail "only $bob non-white pixels where Bob should stand"

e2e_close_window
e2e_wait_exit
e2e_expect_exit_code 0
e2e_expect_file "$(e2e_save_path "$NEW_HOME" 1)" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_log "the installed game ran, closed with 0 and saved"

# --- The layout of a distribution's package ------------------------------------
# Only the install differs, so a second tree is configured with the package's
# options and given this build's executable instead of building it again.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
PKG_BUILD="$E2E_TMP/package-build"
PKG_PREFIX="$E2E_TMP/package-prefix"
"$CMAKE" -S "$SOURCE_DIR" -B "$PKG_BUILD" -G "$(cache_value CMAKE_GENERATOR)" \
    -DCMAKE_PREFIX_PATH="$(cache_value CMAKE_PREFIX_PATH)" -DPELTERWICK_TESTS=OFF \
    -DPELTERWICK_LAUNCHER_DIR=games -DPELTERWICK_SYSTEM_FONT=ON >"$E2E_TMP/package-configure.log" 2>&1 ||
    { cat "$E2E_TMP/package-configure.log" >&2; e2e_fail "cannot configure the package-style tree"; }
mkdir -p "$PKG_BUILD/game" && cp "$BUILT_GAME" "$PKG_BUILD/game/pelterwick" ||
    e2e_fail "cannot put the game into the package-style tree"
"$CMAKE" --install "$PKG_BUILD" --prefix "$PKG_PREFIX" >"$E2E_TMP/package-install.log" 2>&1 ||
    { cat "$E2E_TMP/package-install.log" >&2; e2e_fail "cmake --install of the package-style tree failed"; }
e2e_log "package-style install: $(cd "$PKG_PREFIX" && find . ! -type d | sort | tr '\n' ' ')"

[ -x "$PKG_PREFIX/games/pelterwick" ] || e2e_fail "the package-style install has no games/pelterwick"
[ ! -e "$PKG_PREFIX/bin" ] || e2e_fail "the package-style install still has bin/"
# The font is a link to the file the build found, not a copy, and the
# font's licence is left to the font's package.
font_link="$PKG_PREFIX/share/pelterwick/ComicNeue-Regular.otf"
[ -L "$font_link" ] || e2e_fail "the package-style font is not a link"
[ "$(readlink "$font_link")" = "$(cache_value PELTERWICK_FONT)" ] ||
    e2e_fail "the font links to $(readlink "$font_link"), not to $(cache_value PELTERWICK_FONT)"
[ -f "$font_link" ] || e2e_fail "the font link points at nothing"
[ ! -e "$PKG_PREFIX/share/doc/pelterwick/ComicNeue-copyright" ] ||
    e2e_fail "the package-style install carries the font's licence without the font"
for f in bobidle.png bobeat.png tomato-splat.gif; do
    cmp -s "$PREFIX/share/pelterwick/$f" "$PKG_PREFIX/share/pelterwick/$f" ||
        e2e_fail "the package-style $f differs from the plain install's"
done

# Its launcher, started from an unrelated folder, starts the game with its
# assets.
E2E_GAME_BIN="$PKG_PREFIX/games/pelterwick"
e2e_new_home package
e2e_start_game "$NEW_HOME" "$E2E_TMP"
e2e_wait_window
sleep 1.2  # past Bob's first second
e2e_shot package
bob=$(e2e_count "$SHOT" 0 137 960 378 "$E2E_NOT_WHITE")
[ "$bob" -ge 3000 ] || e2e_fail "only $bob non-white pixels where Bob should stand in the package-style game"
e2e_close_window
e2e_wait_exit
e2e_expect_exit_code 0
e2e_expect_file "$(e2e_save_path "$NEW_HOME" 1)" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_log "the package-style install ran from games/ with the system's font, closed with 0 and saved"
