#!/usr/bin/env bash
# Runs the hint demonstration under Xvfb and saves a screenshot of the screen while the hint
# windows show. Fails without Xvfb, import or xdotool.
set -euo pipefail
demo="$1"
shot="$2"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
screen_require import xdotool
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
screen_lsan
export -f screen_shot find_window
screen_run 640x320x24 bash -c '
  set -euo pipefail
  QT_QPA_PLATFORM=xcb timeout "$VISTREL_WAIT_LIMIT" "$0" 5000 &
  pid=$!
  trap "kill -9 $pid 2>/dev/null || true" EXIT
  [ -n "$(find_window "Hint demo")" ]
  sleep 2
  screen_shot "$1"
  wait $pid' "$demo" "$shot"
test -s "$shot"
