#!/usr/bin/env bash
# Builds the Debian package, installs it into a scratch root, checks what it lays out, and
# starts the installed program on a virtual display as the desktop entry starts it. A scratch root rather
# than the machine itself: other builds on the machine never see a half-installed package.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/virtual-display.sh
app_id=org.zavo.zavodemo

work=$(mktemp -d)
app_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config build/CPackConfig.cmake -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(echo "$work"/out/zavodemo_*.deb)
[ -f "$deb" ] || fail "no package built"
echo "built $(basename "$deb")"

# What apt would pull in on a fresh machine: the Depends that dpkg-shlibdeps wrote.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6printsupport6 libsqlite3-0 fonts-liberation; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
apt-get install --simulate -qq "$deb" >"$work/simulate.log" 2>&1 \
  || { cat "$work/simulate.log" >&2; fail "its dependencies do not resolve"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"
for f in usr/bin/zavodemo usr/bin/zavodemo-sample-data \
         "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
         "usr/share/icons/hicolor/scalable/apps/$app_id.svg"; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
for size in 16 32 48 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "bad icon $png: $(file "$png")"
done
desktop-file-validate "$share/applications/$app_id.desktop"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
grep -qx "Icon=$app_id" "$share/applications/$app_id.desktop" || fail "the desktop entry names another icon"

# Start the program the way the menu does: the entry's Exec command, found on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/$app_id.desktop")
program=$(PATH="$root/usr/bin:$PATH" command -v "${exec_line%% *}")
[ "$program" = "$root/usr/bin/zavodemo" ] || fail "Exec=$exec_line runs $program"

data="$work/data" runtime="$work/runtime"
mkdir -p "$data" && mkdir -m 700 "$runtime"
"$root/usr/bin/zavodemo-sample-data" --people 20 --dir "$data"
[ -s "$data/ZAVODEM1.db" ] || fail "the sample-data tool wrote no people"
# On a virtual display, so the frame can be seen as a desktop sees it: a window with the
# program's title whose window class is the desktop entry's id (its StartupWMClass).
start_virtual_display "$work"
(cd "$data" && XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!

# The window of that class whose title is the program's.
frame_of_class() {
  local w
  for w in $(xdotool search --class "^$app_id\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "ZAVO Printing Support Tools Demo" ] && { echo "$w"; return; }
  done
}
frame=""
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the installed program ended at start"; }
  frame=$(frame_of_class)
  [ -n "$frame" ] && break
  sleep 0.1
done
[ -n "$frame" ] || { cat "$work/app.log" >&2; fail "the installed program showed no frame of class $app_id"; }
echo "installed program started: frame window $frame of class $app_id"
