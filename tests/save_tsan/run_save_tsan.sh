#!/usr/bin/env bash
# Builds the save writer's tests with ThreadSanitizer and runs them; any data
# race or lock misuse the sanitizer sees fails the run, and so does a
# compiler warning.
#
#   run_save_tsan.sh CXX SOURCE_DIR WORK_DIR
set -euo pipefail

cxx=$1
src=$2
work=$3

mkdir -p "$work"
"$cxx" -std=c++20 -g -O1 -Wall -Wextra -Werror -fsanitize=thread -pthread \
    -I"$src" \
    "$src/platform/console.cpp" "$src/platform/console_posix.cpp" "$src/platform/process_posix.cpp" "$src/platform/lock_posix.cpp" "$src/save/save_format.cpp" "$src/save/save_disk.cpp" "$src/save/kept_files.cpp" "$src/save/save_lock.cpp" "$src/save/save_path.cpp" "$src/platform/files_posix.cpp" "$src/platform/files_shared.cpp" "$src/platform/storage_posix.cpp" "$src/save/save_writer.cpp" \
    "$src/tests/save_writer_test.cpp" "$src/tests/stderr_file_posix.cpp" \
    -lgtest -lgtest_main -o "$work/save_writer_tsan"

cd "$work"
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1" exec ./save_writer_tsan
