#!/usr/bin/env bash
# Under Xvfb: the X server of display_watch_peer stops while the program does not serve its loop,
# and the program meets the broken connection in Qt's way (a warning, then Qt's exit()) before
# the watch's source could: it ends with exit code 1, its handler run, no crash.
# Arguments: display_watch_peer. Skipped (77) without Xvfb.
set -euo pipefail
peer="$1"
source "$(cd "$(dirname "$0")/../../.." && pwd)/tests/tools/screen.sh"
screen_available || { echo "no Xvfb"; exit 77; }
screen_lsan
screen_dir=$(mktemp -d)
xvfb_pid=""
pid=""
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$screen_dir"
}
trap cleanup EXIT
screen_start_server 640x480x24 || { echo "FAILED: no Xvfb"; exit 1; }
QT_QPA_PLATFORM=xcb "$peer" >"$screen_dir/out" 2>"$screen_dir/err" &
pid=$!
wait_for_line "^ready$" "$screen_dir/out" "$pid" || { cat "$screen_dir/err"; echo "FAILED: the program did not start"; exit 1; }
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
rc=0
wait "$pid" || rc=$?
pid=""
cat "$screen_dir/err"
[ "$rc" = 1 ] || { echo "FAILED: exit status $rc, not 1"; exit 1; }
grep -qx "handler ran" "$screen_dir/out" || { echo "FAILED: the handler did not run"; exit 1; }
grep -q "^The connection to the display was lost; the program ends\.$" "$screen_dir/err" ||
  { echo "FAILED: no line of the lost display"; exit 1; }
if grep -E "AddressSanitizer|LeakSanitizer|runtime error|Segmentation" "$screen_dir/err"; then
  echo "FAILED: a crash at the end"
  exit 1
fi
echo "the program ended in order with its display"
