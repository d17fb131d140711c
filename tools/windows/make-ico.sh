#!/usr/bin/env bash
# Writes a Windows icon file (.ico) holding the given PNG pictures as they
# are, one entry each (Windows Vista and later, and windres, read PNG
# entries), so the game's icon needs no image tools at build time.
#
#   tools/windows/make-ico.sh OUT.ico PICTURE.png...
set -euo pipefail
out=$1
shift

# Sizes of the ICO structures, in bytes.
dir_header_bytes=6
dir_entry_bytes=16
# An entry's width or height byte: 0 stands for 256 pixels, the most.
max_side=256

# The formats are built from escapes on purpose: they write single bytes.
# shellcheck disable=SC2059
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
# shellcheck disable=SC2059
u8() { printf "\\x$(printf %02x "$1")"; }

# Width and height of a PNG picture, from its IHDR chunk (big-endian, at
# byte 16), after checking its signature.
png_size() {
    local sig
    sig=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$sig" = 89504e470d0a1a0a ] || { echo "make-ico: $1 is not a PNG picture" >&2; exit 1; }
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

tmp=$out.part
{
    le16 0          # reserved
    le16 1          # type: icon
    le16 $#         # number of entries
    offset=$((dir_header_bytes + $# * dir_entry_bytes))
    for png in "$@"; do
        read -r w h < <(png_size "$png")
        if [ "$w" -gt $max_side ] || [ "$h" -gt $max_side ]; then
            echo "make-ico: $png is larger than ${max_side}x$max_side" >&2
            exit 1
        fi
        bytes=$(stat -c %s "$png")
        u8 $((w % max_side)); u8 $((h % max_side))
        u8 0            # colours in the palette: none
        u8 0            # reserved
        le16 1          # colour planes
        le16 32         # bits per pixel
        le32 "$bytes"
        le32 "$offset"
        offset=$((offset + bytes))
    done
    for png in "$@"; do cat "$png"; done
} >"$tmp"
mv "$tmp" "$out"
