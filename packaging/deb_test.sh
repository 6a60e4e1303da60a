#!/usr/bin/env bash
# The Debian package as a salon gets it: made with cpack, checked by lintian
# (no errors), unpacked into a temporary root and started there by a new user
# (HOME a temporary folder) under Xvfb. The first start copies the delivered
# data file into the user's data folder with mode 0600, says once where it
# is, and opens the login window; the second start finds the same file and
# goes straight to the login window.
# usage: deb_test.sh <build folder>
set -uo pipefail

build=$1

. "$(dirname "$0")/../tests/xsession.sh"
need_tools cpack lintian dpkg-deb Xvfb openbox xdotool
program=
before_exit() { [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null; }
on_failure() { [ -f "$work/program.log" ] && { echo "program output:" >&2; cat "$work/program.log" >&2; }; }

# --- the package -------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack did not make the package: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/wolan-salon_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no wolan-salon_*.deb in $(ls "$work/out")"
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Package Depends | sed 's/^/  /'

# --- lintian -----------------------------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
lintian_rc=$?
echo "lintian (exit $lintian_rc):"
sed 's/^/  /' "$work/lintian.log"
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors"
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

# --- what is installed ---------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
for f in usr/bin/wolan-salon usr/bin/salon-createdb usr/share/wolan-salon/rir.wld usr/share/wolan-salon/readme.htm \
    usr/share/wolan-salon/模板文件/会员信息导入模板.xlsx usr/share/wolan-salon/模板文件/商品信息导入模板.xls \
    usr/share/applications/wolan-salon.desktop usr/share/icons/hicolor/scalable/apps/wolan-salon.svg \
    usr/share/icons/hicolor/48x48/apps/wolan-salon.png usr/share/icons/hicolor/256x256/apps/wolan-salon.png \
    usr/share/metainfo/com.wolansoft.wolan_salon.metainfo.xml usr/share/doc/wolan-salon/copyright; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
done
grep -qx 'Name=沃岚美容院管理系统' "$root/usr/share/applications/wolan-salon.desktop" || fail "menu entry name"
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/wolan-salon.desktop" || fail "menu categories"

# --- two starts by a new user ----------------------------------------------------
start_desktop

home=$work/home
mkdir -p "$home"
data=$home/.local/share/wolan-salon/data/rir.wld
start() {
    (cd "$home" && env -u WOLAN_DB_KEY -u WOLAN_DB_SERVER -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" \
        LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$root/usr/bin/wolan-salon" >"$work/program.log" 2>&1) &
    program=$!
}
stop() {
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    program=
}
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
login="欢迎使用沃岚美容院管理系统"
notice="数据文件位置"

start
wait_for 600 active_is "$notice" ||
    fail "the first start did not say where its data is (active: \"$(xdotool getactivewindow getwindowname 2>/dev/null)\")"
[ -f "$data" ] || fail "no data file at $data"
[ "$(stat -c %a "$data")" = 600 ] || fail "the data file has mode $(stat -c %a "$data"), not 600"
[ "$(stat -c %a "$(dirname "$data")")" = 700 ] || fail "the data folder is readable by others"
cmp -s "$data" "$root/usr/share/wolan-salon/rir.wld" || fail "the data file is not the delivered one"
xdotool key Return
wait_for 600 active_is "$login" || fail "the login window did not open after the notice"
[ -e "$root/usr/bin/data" ] && fail "a data folder was made beside the installed binary"
inode=$(stat -c %i "$data")
echo "first start: $notice shown, data file $(stat -c '%a %s bytes' "$data") under \$HOME/.local/share/wolan-salon/data, login window open"
stop

start
wait_for 600 active_is "$login" || fail "the second start did not reach the login window"
shown "$notice" && fail "the second start said again where its data is"
[ "$(stat -c %i "$data")" = "$inode" ] || fail "the second start replaced the data file"
[ "$(stat -c %a "$data")" = 600 ] || fail "the data file's mode changed to $(stat -c %a "$data")"
echo "second start: the same data file (inode $inode), straight to the login window"
stop
exit 0
