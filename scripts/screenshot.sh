#!/usr/bin/env bash
# Takes a screenshot of the real program on a virtual X display.
#
#   scripts/screenshot.sh [-p zavodemo] [-d demo-folder] [-w seconds] [-k keys]... [-a seconds] out.png
#
#   -p  the program (default build/app/zavodemo)
#   -d  the folder it runs in, where its data files are (default: a new empty folder)
#   -w  seconds to wait after the start before any keys (default 2; the splash is up for 5)
#   -k  xdotool keys sent to the frame, in order, e.g. -k alt+b or -k "alt+r Down"; repeatable
#   -a  seconds to wait after the keys (default 1)
#   -s  screen size (default 1024x768)
#
# The program gets a runtime folder of its own, so a copy you have running is not disturbed
# (it would otherwise take this start as a second copy).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/virtual-display.sh

program=build/app/zavodemo
demo=""
before=2
after=1
size=1024x768
keys=()
while getopts "p:d:w:k:a:s:" opt; do
  case "$opt" in
    p) program=$OPTARG ;;
    d) demo=$OPTARG ;;
    w) before=$OPTARG ;;
    k) keys+=("$OPTARG") ;;
    a) after=$OPTARG ;;
    s) size=$OPTARG ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
out=$(realpath -m "$1")
program=$(realpath "$program")

work=$(mktemp -d)
runtime="$work/runtime"
mkdir -m 700 "$runtime"
if [ -z "$demo" ]; then
  demo="$work/demo"
  mkdir "$demo"
fi

xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display "$work" "$size"

# A window manager gives the windows their title bars and lets the frame start maximised, as
# on a desktop; without one the shot still works, with bare windows.
if command -v openbox >/dev/null; then
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  sleep 0.5
fi

(cd "$demo" && XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!
sleep "$before"

if [ ${#keys[@]} -gt 0 ]; then
  # The frame is given the keyboard focus directly, with or without a window manager.
  frame=$(xdotool search --limit 1 --name "ZAVO Printing Support Tools Demo" 2>/dev/null || true)
  [ -n "$frame" ] && xdotool windowfocus --sync "$frame" 2>/dev/null || true
  for k in "${keys[@]}"; do
    # shellcheck disable=SC2086  # several keys may be given in one argument
    xdotool key --delay 150 $k
    sleep 0.3
  done
fi
sleep "$after"

import -window root "$out"
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "note: the program had ended before the screenshot; its output:" >&2
  cat "$work/app.log" >&2
fi
echo "$out"
