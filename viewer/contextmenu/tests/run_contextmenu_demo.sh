#!/usr/bin/env bash
# Runs the context-menu demo under Xvfb and drives it with real input (xdotool): a right
# click opens the menu, the mouse rests on "Palette presets" until its submenu opens (the
# demo saves its screenshot then), and a click chooses the second preset. Each step's point
# comes from the demo through <png>.target. Without Xvfb or xdotool the demo drives
# itself on the offscreen platform.
set -euo pipefail
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../../tests/tools/screen.sh"
screen_lsan

if [ "${3:-}" = "--inside" ]; then
  rm -f "$out.target"
  # The time-out ends the demo should the input never reach it.
  QT_QPA_PLATFORM=xcb timeout "$VISTREL_WAIT_LIMIT" "$demo" "$out" &
  pid=$!
  done_step=0
  for _ in $(wait_steps 0.3); do
    if [ -s "$out.target" ]; then
      read -r step x y < "$out.target" || true
      if [ -n "${step:-}" ] && [ "$step" -gt "$done_step" ]; then
        case "$step" in
          1) xdotool mousemove "$x" "$y"; sleep 0.3; xdotool click 3 ;;
          2) xdotool mousemove "$x" "$y" ;;
          3) sleep 0.3; xdotool mousemove "$x" "$y"; sleep 0.4; xdotool click 1 ;;
        esac
        done_step="$step"
      fi
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  status=0
  wait "$pid" || status=$?
  rm -f "$out.target"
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
