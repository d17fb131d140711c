#!/usr/bin/env bash
# Checks that Windows programs run here under Wine, with the settings of
# wine-env.sh, end as they would on Windows, as the Windows tests rely on:
# success is 0, a failure its own code, and a crash, an abort or an uncaught
# exception a non-zero code at once (no debugger, no dialog, no hang).
# Prints how long the Wine prefix took to make and a run to start.
#
#   tools/windows/check-wine.sh      (after tools/setup-deps.sh windows)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/windows/wine-env.sh
. "$here/wine-env.sh"

run_timeout_s=60   # a run that takes longer hangs: Wine waits on something
timed_out=124      # timeout's exit code

scratch=$(mktemp -d)
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && pelterwick_wine_end
    rm -rf "$scratch"
}
trap cleanup EXIT

x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -O1 -static \
    -o "$scratch/wine_probe.exe" "$here/check/wine_probe.cpp"

ms() { date +%s%3N; }
start=$(ms)
pelterwick_wine_prefix "$scratch/prefix"
made=$(ms)
pelterwick_wine_begin
begun=$(ms)

failures=0
# ending, expected: a code, or "crash" for any code but 0 and the time-out's
for check in "ok 0" "fail 1" "segv crash" "abort crash" "throw crash"; do
    read -r ending expected <<<"$check"
    t0=$(ms)
    code=0
    timeout "$run_timeout_s" "$here/wine-run.sh" "$scratch/wine_probe.exe" "$ending" \
        >"$scratch/out" 2>&1 || code=$?
    t1=$(ms)
    if [ "$expected" = crash ]; then
        ok=$([ "$code" -ne 0 ] && [ "$code" -ne $timed_out ] && echo yes || echo no)
    else
        ok=$([ "$code" -eq "$expected" ] && echo yes || echo no)
    fi
    printf '%-6s exit code %-3s (expected %s) %5d ms  %s\n' "$ending" "$code" "$expected" $((t1 - t0)) \
        "$([ "$ok" = yes ] && echo ok || echo FAILED)"
    [ "$ok" = yes ] || { failures=$((failures + 1)); sed 's/^/    /' "$scratch/out"; }
done
printf 'prefix ready in %d ms, server and helpers started in %d ms\n' $((made - start)) $((begun - made))
[ $failures -eq 0 ] || { echo "check-wine: $failures ending(s) reported wrongly" >&2; exit 1; }
