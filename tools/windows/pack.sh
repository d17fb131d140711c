#!/usr/bin/env bash
# Packs the Windows build into the zip a player downloads:
# Pelterwick-<version>-windows-x86_64.zip in BUILD_DIR, holding one folder
# of that name with pelterwick.exe, the DLLs it needs, its assets, a text
# for the player and the licences of everything shipped. Prints the zip's
# path and size on its last line.
#
#   tools/windows/pack.sh BUILD_DIR     (or: cmake --build BUILD_DIR --target pelterwick_zip)
#
# BUILD_DIR is a build made with tools/windows/toolchain-mingw64.cmake.
set -euo pipefail
build=$(cd "${1:?usage: pack.sh BUILD_DIR}" && pwd)
conf=$build/windows/pack.conf
if [ ! -f "$conf" ]; then
    echo "pack: $build is not a Windows build (no windows/pack.conf)" >&2
    exit 1
fi
version="" dll_dir="" objdump="" strip=""
# shellcheck source=/dev/null
. "$conf"

name=Pelterwick-$version-windows-x86_64
zip=$build/$name.zip
stage=$(mktemp -d "$build/pack.XXXXXX")
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name

cmake --build "$build" --target pelterwick >/dev/null
cmake --install "$build" --prefix "$folder" >/dev/null

# The DLLs pelterwick.exe imports, and theirs, from the private SDL3 build.
# A DLL of the mingw-w64 runtime means a runtime linked dynamically, which
# the zip must not depend on; every other DLL is one of Windows' own.
mingw_runtime_dirs=(/usr/x86_64-w64-mingw32/lib /usr/lib/gcc/x86_64-w64-mingw32)
imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
pending=("$folder/pelterwick.exe")
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -n "$dll" ] || continue
        [ -e "$folder/$dll" ] && continue
        if [ -f "$dll_dir/$dll" ]; then
            cp "$dll_dir/$dll" "$folder/$dll"
            pending+=("$folder/$dll")
        elif [ -n "$(find "${mingw_runtime_dirs[@]}" -iname "$dll" -print -quit 2>/dev/null)" ]; then
            echo "pack: ${file##*/} needs $dll, the mingw-w64 runtime as a DLL: link it statically" >&2
            exit 1
        fi
    done < <(imports "$file")
done

# No debugging symbols for the player; text files with Windows line ends.
"$strip" --strip-unneeded "$folder"/*.exe "$folder"/*.dll
while IFS= read -r -d '' text; do
    sed -i 's/\r*$/\r/' "$text"
done < <(find "$folder" -iname '*.txt' -print0)

rm -f "$zip"
(cd "$stage" && zip -q -r -X "$zip" "$name")
bytes=$(stat -c %s "$zip")
echo "$zip: $bytes bytes ($(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }'))"
