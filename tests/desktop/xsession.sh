#!/usr/bin/env bash
# A virtual display with a window manager for the real-window tests, as a ctest fixture:
#
#   xsession.sh start DIR [WM]  starts Xvfb (on a display it picks itself) and the window
#                           manager WM (openbox, or icewm); writes DIR/display and the two
#                           process ids
#   xsession.sh stop DIR    stops both and removes DIR
set -euo pipefail
what=$1
dir=$2
wm=${3:-openbox}

stop() {
  # The window manager ends with its display.
  for pidfile in "$dir/xvfb.pid" "$dir/wm.pid"; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$dir"
}

case "$what" in
start)
  [ -d "$dir" ] && stop
  mkdir -p "$dir"
  trap 'stop' ERR
  # Xvfb writes the number of the free display it took to descriptor 3. It never resets: by
  # default it starts over whenever its last client leaves (the probe below), turning away a
  # client that connects meanwhile (the window manager).
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dir/display.raw" >"$dir/xvfb.log" 2>&1 </dev/null &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 300); do [ -s "$dir/display.raw" ] && break; sleep 0.1; done
  display=":$(tr -dc 0-9 <"$dir/display.raw")"
  [ "$display" != ":" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  echo "$display" >"$dir/display"
  case "$wm" in
  openbox) wm_command=(openbox --sm-disable) ;;
  icewm) wm_command=(icewm) ;;
  *) echo "unknown window manager $wm" >&2; exit 2 ;;
  esac
  DISPLAY=$display setsid "${wm_command[@]}" >"$dir/wm.log" 2>&1 </dev/null &
  echo $! >"$dir/wm.pid"
  # The window manager is up once it owns the screen's manager selection (a loaded machine may
  # take many seconds to start it).
  for _ in $(seq 300); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && exit 0
    sleep 0.1
  done
  echo "$wm did not start" >&2
  cat "$dir/wm.log" >&2
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start DIR [openbox|icewm] | stop DIR" >&2
  exit 2
  ;;
esac
