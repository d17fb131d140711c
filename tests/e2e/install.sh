#!/usr/bin/env bash
# The installed game: cmake --install into a scratch prefix gives a launcher,
# the executable, its assets, a desktop entry, an icon and (when SDL3 came
# from the private cache) the SDL3 libraries, found through the RPATH. The
# launcher starts the game from any working directory; it plays, closes with
# exit code 0 and saves.
#
#   bash install.sh GAME_DIR GAME_BINARY XCLOSE PPM_PIXELS BUILD_DIR CMAKE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
BUILD_DIR=$5
CMAKE=$6
e2e_setup "$1" "$2" "$3" "$4"

PREFIX="$E2E_TMP/prefix"
"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_TMP/install.log" 2>&1 ||
    { cat "$E2E_TMP/install.log" >&2; e2e_fail "cmake --install failed"; }

for f in bin/pelterwick libexec/pelterwick/pelterwick \
         share/pelterwick/ComicNeue-Regular.otf share/pelterwick/bobidle.png \
         share/pelterwick/bobeat.png share/pelterwick/tomato-splat.gif \
         share/applications/pelterwick.desktop \
         share/icons/hicolor/256x256/apps/pelterwick.png; do
    [ -f "$PREFIX/$f" ] || e2e_fail "the install lacks $f"
done
[ -x "$PREFIX/bin/pelterwick" ] || e2e_fail "bin/pelterwick is not executable"
grep -qx 'Exec=pelterwick' "$PREFIX/share/applications/pelterwick.desktop" ||
    e2e_fail "the desktop entry does not start pelterwick"
grep -qx 'Icon=pelterwick' "$PREFIX/share/applications/pelterwick.desktop" ||
    e2e_fail "the desktop entry does not name the icon"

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
sleep 1.2  # past Bob's first second
e2e_shot installed
bob=$(e2e_count "$SHOT" 0 137 960 378 "$E2E_NOT_WHITE")
[ "$bob" -ge 3000 ] || e2e_fail "only $bob non-white pixels where Bob should stand"

e2e_close_window
e2e_wait_exit
e2e_expect_exit_code 0
e2e_expect_file "$(e2e_save_path "$NEW_HOME" 1)" $'PELTERWICK_SAVE_1\n0\n0\n0\n'
e2e_log "the installed game ran, closed with 0 and saved"
