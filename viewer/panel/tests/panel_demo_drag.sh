#!/usr/bin/env bash
# Starts panel_demo, waits for its "ready x y w h" line, drags across the panel with the real
# mouse (xdotool, when there is a display), and waits for the demo to end.
set -uo pipefail
demo="$1"
out="$2"
ct="$3"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
log="$out.log"
"$demo" "$out" "$ct" > "$log" 2>&1 &
pid=$!
if wait_for_line '^ready' "$log" $pid 300 && command -v xdotool >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ]; then
  read -r _ x y w h < <(grep '^ready' "$log")
  cx=$((x + w / 2))
  cy=$((y + h / 2))
  xdotool mousemove $cx $cy
  sleep 0.2
  drag_by $cx $cy -6 -3
fi
wait $pid
rc=$?
cat "$log"
exit $rc
