# Shared by the tests that run the real program under Xvfb with openbox.
# Source it after `set -uo pipefail`; then: need_tools TOOL…, start_desktop.
# $work is a temporary folder removed at the end, with every process in
# pids; before_exit and on_failure may be defined by the caller.

work=$(mktemp -d)
pids=()

need_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "FAIL: $tool is missing (salon.sh installs it)" >&2
            exit 1
        fi
    done
}

cleanup() {
    declare -F before_exit >/dev/null && before_exit
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "windows on screen:" >&2
        for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            echo "  $(xdotool getwindowname "$w" 2>/dev/null)" >&2
        done
    fi
    declare -F on_failure >/dev/null && on_failure
    exit 1
}

# Waits up to $1 tenths of a second (by the clock: a loaded machine runs the
# loop slowly) for the command after it to succeed.
wait_for() {
    local until=$((SECONDS + ($1 + 9) / 10))
    shift
    while ((SECONDS <= until)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# An X server on a display nobody uses (the server picks it and tells us),
# with openbox managing its windows.
start_desktop() {
    Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    # openbox runs its start-up command once it manages the screen: a window
    # mapped before that is taken over unfocused, and stays so.
    openbox --sm-disable --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 600 test -e "$work/openbox.ready" || fail "openbox did not start: $(cat "$work/openbox.log")"
}
