#!/usr/bin/env bash
# The real program under Xvfb with a window manager (openbox): once started,
# the login window is the active one with the keyboard in the password field,
# and typing the password and Enter reaches the main window.
# usage: wm_start.sh <wolan-salon> <delivered rir.wld> [password]
set -uo pipefail

program=$1
datafile=$2
password=${3:-admin}

. "$(dirname "$0")/../xsession.sh"
need_tools Xvfb openbox xdotool
start_desktop

# The program beside its own copy of the delivered data file, away from the build.
mkdir -p "$work/app/data" "$work/home"
cp "$program" "$work/app/wolan-salon"
cp "$datafile" "$work/app/data/rir.wld"
(cd "$work/app" && env -u WOLAN_DB_KEY HOME="$work/home" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    ./wolan-salon >"$work/program.log" 2>&1) &
pids+=($!)

login="欢迎使用沃岚美容院管理系统"
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
wait_for 600 active_is "$login" ||
    fail "the active window is \"$(xdotool getactivewindow getwindowname 2>/dev/null)\", not the login window: $(cat "$work/program.log")"
# The start-up picture is gone, not merely behind.
sleep 0.5
active_is "$login" || fail "the login window lost the focus after it appeared"

xdotool type --delay 40 "$password"
xdotool key Return
# Names compared as the window manager reads them (search --name matches
# another property, which need not carry the Chinese caption).
main_shown() {
    local w
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        case "$(xdotool getwindowname "$w" 2>/dev/null)" in
        *用户名称*) echo "$w"; return 0 ;;
        esac
    done
    return 1
}
wait_for 600 main_shown || fail "Enter after the password did not reach the main window: $(cat "$work/program.log")"
echo "login window active at start; password and Enter opened \"$(xdotool getwindowname "$(main_shown)")\""
exit 0
