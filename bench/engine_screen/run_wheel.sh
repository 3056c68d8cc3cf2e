#!/usr/bin/env bash
# Distinct pictures on the screen while real wheel input steps a 300-image CT stack of 512 x 512
# at 1600 x 1000 under Xvfb, and the time from start to the first picture.
#   bench/engine_screen/run_wheel.sh [BUILD]      (default build/release)
# The stack (engine/tests/make_stacks.py --bench) is written once into
# $VISTREL_BENCH_CACHE/ct300 (default ~/.cache/vistrel-bench) and reused. wheel_viewer shows it
# with its engine; xdotool sends 299 wheel turns $WHEEL_DELAY_MS (default 3) ms apart over the
# picture (about 200 a second with xdotool's own time); screen_counter samples the picture's region of the X screen and
# counts the samples that differ from the one before.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
out=$(cd "$build/out" && pwd)
source tests/tools/screen.sh
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}/ct300
if [ ! -f "$cache/ct299.dcm" ]; then
  mkdir -p "$cache"
  /usr/bin/python3 engine/tests/make_stacks.py --bench "$cache" > /dev/null
fi
ls "$cache"/ct*.dcm | sort > "$cache/list.txt"

if [ "${2:-}" = --inside ]; then
  log=$(mktemp)
  start=$(date +%s%N)
  (cd "$out" && ./wheel_viewer "$cache/list.txt" > "$log" 2>&1) &
  viewer=$!
  wait_for_line '^ready' "$log" $viewer 600 || { cat "$log"; exit 1; }
  shown=$(date +%s%N)
  win=$(find_window '^wheel_viewer$' 10)
  xdotool mousemove --window "$win" 800 500
  sleep 1
  # the picture's middle, away from the overlay's texts
  "$out/screen_counter" 400 250 800 500 1500 60 > "$log.count" &
  counter=$!
  wait_for_line '^counting' "$log.count" $counter 50
  sent=$(date +%s%N)
  xdotool click --repeat 299 --delay "${WHEEL_DELAY_MS:-3}" 5
  done_sent=$(date +%s%N)
  wait $counter
  read -r _ pictures _ seconds _ samples < <(grep '^pictures' "$log.count")
  echo "start to first picture (script clock):  $(( (shown - start) / 1000000 )) ms ($(sed -n 's/^ready //p' "$log") ms on the viewer's clock)"
  echo "wheel turns sent: 299 in $(( (done_sent - sent) / 1000000 )) ms"
  echo "distinct pictures on the screen: $pictures in $seconds s ($samples samples of the screen)"
  awk -v p="$pictures" -v s="$seconds" 'BEGIN { if (s > 0) printf "pictures per second: %.1f\n", p / s }'
  kill "$viewer" 2>/dev/null || true  # its engine ends by itself once the panel is gone
  wait $viewer || true
  rm -f "$log" "$log.count"
  exit 0
fi
screen_run 1600x1000x24 env QT_QPA_PLATFORM=xcb bash "$0" "$build" --inside
