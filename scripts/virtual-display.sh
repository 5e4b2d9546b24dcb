# Sourced by scripts that need an X display of their own:
#
#   . scripts/virtual-display.sh
#   start_virtual_display "$work" 1024x768     # sets DISPLAY and xvfb_pid
#
# Xvfb picks a free display itself and writes its number to a descriptor, so runs side by side
# never collide. It never resets: by default it starts over whenever its last client leaves, and
# a client that connects meanwhile (the program, just after the probe below) is turned away.
# The caller stops it: kill "$xvfb_pid" (in its EXIT trap).
start_virtual_display() {
  local work=$1 size=${2:-1024x768}
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  exec 3>&-
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; return 1; }
  DISPLAY=":$(tr -dc 0-9 <"$work/display")"
  export DISPLAY
  # The display answers before anything is started on it.
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the virtual display $DISPLAY does not answer" >&2
  cat "$work/xvfb.log" >&2
  return 1
}
