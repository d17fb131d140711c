#!/usr/bin/env bash
# Builds the save reader's fuzz target with clang++ and runs it for a bounded
# time. Fails when clang++ is missing, the build fails or warns, or the
# fuzzer finds a crash.
#
#   run_save_parser_fuzz.sh CLANGXX SOURCE_DIR WORK_DIR SECONDS
set -euo pipefail

clangxx=$1
src=$2
work=$3
seconds=$4

if [ ! -x "$clangxx" ]; then
    echo "save_parser_fuzz: clang++ not found ($clangxx); tools/setup-deps.sh test installs it" >&2
    exit 1
fi

mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"

"$clangxx" -std=c++20 -g -O1 -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" "$src/save/save_format.cpp" "$src/tests/fuzz/save_parser_fuzz.cpp" \
    -o "$work/save_parser_fuzz"

tag=PELTERWICK_SAVE_1
printf '%s\n12\n3\n4\n' "$tag" >"$work/seeds/valid"
printf '%s\n0\n0\n0\n' "$tag" >"$work/seeds/zeros"
printf '%s\n12 3 4\nextra\n' "$tag" >"$work/seeds/one-line"
printf '%s\n\n+7\n\t250\n-1' "$tag" >"$work/seeds/signs-and-limits"
printf '%s\n2147483647\n100\n100\n' "$tag" >"$work/seeds/int-max"
printf '%s\n12345678901\n3\n4\n' "$tag" >"$work/seeds/too-long"
printf '%s\r\n12\r\n3\r\n4\r\n' "$tag" >"$work/seeds/crlf"
printf '%s\n' "$tag" >"$work/seeds/tag-only"

cat >"$work/save.dict" <<DICT
"$tag"
"\\x0a"
"\\x0d"
" "
"\\x09"
"+"
"-"
"2147483647"
"2147483648"
"-2147483648"
"-2147483649"
"100"
"101"
DICT

cd "$work"
exec ./save_parser_fuzz -max_total_time="$seconds" -max_len=256 -timeout=10 \
    -error_exitcode=1 -timeout_exitcode=1 \
    -dict=save.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    corpus seeds
