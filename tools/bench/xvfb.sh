# A private X server for the measuring scripts, sourced by them. Xvfb picks
# a free display and reports it on fd 3; the caller keeps XVFB_PID with the
# other processes it ends by id.
#
#   start_private_xvfb DIR    starts Xvfb (files in DIR), sets XVFB_PID
#   await_private_xvfb DIR    waits for its display, exports DISPLAY

start_private_xvfb() {
    : >"$1/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$1/display" \
        >"$1/xvfb.log" 2>&1 </dev/null &
    XVFB_PID=$!
}

await_private_xvfb() {
    local i
    for ((i = 0; i < 200; i++)); do
        grep -q '^[0-9][0-9]*$' "$1/display" && break
        sleep 0.1
    done
    grep -q '^[0-9][0-9]*$' "$1/display" || { cat "$1/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$1/display")"
    unset XAUTHORITY
}
