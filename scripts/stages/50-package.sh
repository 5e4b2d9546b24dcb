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

# Debian's own checks: no error and no warning (information tags are shown, not failed on).
lintian_status=0
lintian --info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"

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

# The menu's command is the installed program, found on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/$app_id.desktop")
program=$(PATH="$root/usr/bin:$PATH" command -v "${exec_line%% *}")
[ "$program" = "$root/usr/bin/zavodemo" ] || fail "Exec=$exec_line runs $program"

data="$work/data"
mkdir -p "$data"
"$root/usr/bin/zavodemo-sample-data" --people 20 --dir "$data"
[ -s "$data/ZAVODEM1.db" ] || fail "the sample-data tool wrote no people"

# The window of that class whose title is the program's.
frame_of_class() {
  local w
  for w in $(xdotool search --class "^$app_id\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "ZAVO Printing Support Tools Demo" ] && { echo "$w"; return; }
  done
}

# Starts the installed program as the menu does, from "/" with the entry's Exec command, as the
# user `as` (root, or a uid to switch to) whose home is $2; opens the browse, which makes the
# data files, and says where they went. On a virtual display, so the frame is seen as a desktop
# sees it: a window with the program's title whose class is the desktop entry's id.
start_from_menu() {
  local as=$1 home=$2 log="$work/app-$1.log"
  local runtime="$home/runtime" switch=()
  mkdir -p "$home" && mkdir -m 700 "$runtime"
  if [ "$as" != root ]; then
    chown -R "$as:$as" "$home"
    switch=(setpriv --reuid="$as" --regid="$as" --clear-groups)
  fi
  (cd / && exec "${switch[@]}" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" \
     PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb sh -c "exec $exec_line") >"$log" 2>&1 &
  app_pid=$!
  frame=""
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$log" >&2; fail "the installed program ended at start as $as"; }
    frame=$(frame_of_class)
    [ -n "$frame" ] && break
    sleep 0.1
  done
  [ -n "$frame" ] || { cat "$log" >&2; fail "the installed program showed no frame of class $app_id as $as"; }
  echo "installed program started from the menu as $as: frame window $frame of class $app_id"
  local folder="$home/.local/share/zavodemo"
  for _ in $(seq 100); do
    [ -f "$folder/ZAVODEM1.db" ] && break
    kill -0 "$app_pid" 2>/dev/null || { cat "$log" >&2; fail "the program ended as $as"; }
    xdotool windowfocus --sync "$frame" key alt+b n 2>/dev/null || true
    sleep 0.2
  done
  [ -f "$folder/ZAVODEM1.db" ] || { cat "$log" >&2; ls -la "$home" / >&2; fail "no data files in $folder as $as"; }
  [ "$(stat -c %U "$folder/ZAVODEM1.db")" = "$(id -un "$as")" ] || fail "the data files are not $as's own"
  echo "the data went to $folder: $(cd "$folder" && echo ZAVODEM*.db)"
  kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

start_virtual_display "$work"
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/$app_id.desktop")
was_there=$([ -e /ZAVODEM1.db ] && echo yes || true)
start_from_menu root "$work/home-root"
# An ordinary user: the scratch root must be theirs to read.
chmod 755 "$work"
start_from_menu 65534 "$work/home-user"
[ -z "$was_there" ] && [ -e /ZAVODEM1.db ] && fail "a start from the menu wrote /ZAVODEM1.db"
echo "started from the menu, neither wrote in /"
