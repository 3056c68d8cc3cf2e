#!/usr/bin/env bash
# Runs the matrix chooser demo under Xvfb and drives it with real input (xdotool): the mouse
# moves onto grid cell (3, 4), the demo saves its screenshot, and a click chooses 3 x 4.
# Without Xvfb or xdotool the demo drives itself on the offscreen platform.
set -euo pipefail
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../../tests/tools/screen.sh"
screen_lsan

if [ "${3:-}" = "--inside" ]; then
  rm -f "$out.target" "$out.log"
  # The time-out ends the demo should the input never reach it.
  QT_QPA_PLATFORM=xcb timeout "$VISTREL_WAIT_LIMIT" "$demo" "$out" >"$out.log" &
  pid=$!
  if wait_for_line . "$out.target" "$pid"; then
    read -r x y < "$out.target"
    xdotool mousemove 5 5
    xdotool mousemove "$x" "$y"
    # The demo saves its picture once the cell has been hovered a while, and says so: the click
    # comes after that.
    wait_for_line "^screenshot " "$out.log" "$pid" || true
    xdotool click 1
  fi
  status=0
  wait "$pid" || status=$?
  cat "$out.log"
  rm -f "$out.target" "$out.log"
  exit "$status"
fi

mkdir -p "$(dirname "$out")"
rm -f "$out"
if screen_available xdotool; then
  screen_run 1024x768x24 bash "$0" "$demo" "$out" --inside
else
  echo "Xvfb or xdotool not available: the demo drives itself offscreen"
  QT_QPA_PLATFORM=offscreen timeout "$VISTREL_WAIT_LIMIT" "$demo" "$out" --self
  rm -f "$out.target"
fi
test -s "$out"
