#!/usr/bin/env bash
# Runs the real program on a private X display with its own session and accessibility buses,
# and reads it as a screen reader does (screen_reader_test.py, or the READER given).
#
#   run-reader-test.sh ZAVODEMO SAMPLE_DATA_TOOL [READER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../scripts/virtual-display.sh"
program=$(realpath "$1") sample=$(realpath "$2") reader=${3:-screen_reader_test.py}

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/data" && mkdir -m 700 "$work/runtime"
"$sample" --people 40 --dir "$work/data" >/dev/null

# The reading; what it printed is shown afterwards. dbus-run-session ends the session bus, and
# with it the accessibility bus it started, when the reader is done.
start_virtual_display "$work"
status=0
XDG_RUNTIME_DIR="$work/runtime" dbus-run-session -- /usr/bin/python3 "$here/$reader" "$program" "$work/data" "$sample" \
  >"$work/reader.out" 2>"$work/reader.err" || status=$?
cat "$work/reader.out"
grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" "$work/reader.err" >&2 || true
exit $status
