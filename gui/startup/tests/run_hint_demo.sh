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
done_file=$(mktemp -u)
trap 'rm -f "$done_file"' EXIT
export -f screen_shot find_window wait_until popup_windows shot_settled wait_steps
screen_run 640x320x24 bash -c '
  set -euo pipefail
  # It ends once the screenshot is taken (the file "$2" is made), or at the outer limit.
  QT_QPA_PLATFORM=xcb timeout "$VISTREL_WAIT_LIMIT" "$0" $((VISTREL_WAIT_LIMIT * 1000)) "$2" &
  pid=$!
  trap "kill -9 $pid 2>/dev/null || true" EXIT
  [ -n "$(find_window "Hint demo")" ]
  # Its three hints on the screen (pop-up windows), then the screen once still.
  hints_shown() { [ "$(popup_windows | wc -l)" -ge 3 ]; }
  wait_until hints_shown
  shot_settled "$1"
  touch "$2"
  wait $pid' "$demo" "$shot" "$done_file"
test -s "$shot"
