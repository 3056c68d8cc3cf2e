#!/usr/bin/env bash
# Distinct pictures on the screen while a real left drag of the position tool moves the coronal
# reconstruction through a CT volume of 300 slices of 512 x 512 at 1600 x 1000 under Xvfb: the
# plane alone, a 10 mm and a 30 mm maximum-intensity slab, taking turns for $BENCH_ROUNDS
# (default 2) rounds in one Xvfb session. With TILT (degrees: <down>[,<across>], e.g. 45 for
# the oblique plane's tilt about its rows, 45,15 turned about its columns too) the runs are the
# coronal plane and its 30 mm slab, then the tilted plane and its 30 mm slab (the triangulation
# drag tilts the plane first), each against the coronal plane. $KINDS, when set, lists the runs
# instead, each <mm>[@<tilt>][:<projection>] (projection avg, wavg or wmip; else the maximum),
# each against the first: e.g. KINDS="0@45 30@45,15 30@45,15:wmip" for the twice-tilted slab
# against the once-tilted plane.
#   bench/engine_screen/run_mpr_drag.sh [BUILD] [TILT]     (default build/release, no tilt)
# The volume (engine/tests/make_volume.py --big 300) is written once into
# $VISTREL_BENCH_CACHE/mpr300 (default ~/.cache/vistrel-bench) and reused. wheel_viewer --mpr
# shows it with its engine; xdotool holds the left button over the picture and moves the mouse
# 150 pixels down and back, a pixel each $DRAG_DELAY_MS (default 4) ms (with xdotool's own time
# about 200 moves a second); screen_counter samples the picture's middle and counts the samples
# that differ from the one before. Prints per run "<mm>[@<tilt>] <pictures> <seconds> <frames>"
# (frames: those the panel took) and per run kind the mean rate and its ratio to the coronal
# plane's.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
tilt=${2:-}
[ "$tilt" = --inside ] && tilt=${3:-}
out=$(cd "$build/out" && pwd)
source tests/tools/screen.sh
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}/mpr300
if [ ! -f "$cache/big/s299.dcm" ]; then
  mkdir -p "$cache"
  /usr/bin/python3 engine/tests/make_volume.py "$cache" --big 300 > /dev/null
fi
ls "$cache"/big/*.dcm | sort > "$cache/list.txt"

if [ "${2:-}" = --inside ] || [ "${3:-}" = --inside ]; then
  # One xdotool command: the button down, 150 moves down, 150 back up, the button up.
  delay=$(awk -v ms="${DRAG_DELAY_MS:-4}" 'BEGIN { printf "%.3f", ms / 1000 }')
  drag=(mousedown 1)
  for _ in $(seq 1 150); do drag+=(mousemove_relative -- 0 1 sleep "$delay"); done
  for _ in $(seq 1 150); do drag+=(mousemove_relative -- 0 -1 sleep "$delay"); done
  drag+=(mouseup 1)
  run() {
    local kind=$1 plain=${1%:*} log counted
    local mm=${plain%@*} tilted=() projected=()
    [ "$plain" != "$mm" ] && tilted=(--tilt "${plain#*@}")
    [ "$kind" != "$plain" ] && projected=(--projection "${kind#*:}")
    log=$(mktemp)
    counted=$(mktemp)
    (cd "$out" && exec ./wheel_viewer "$cache/list.txt" --mpr "$mm" "${tilted[@]}" "${projected[@]}" > "$log" 2>&1) &
    local viewer=$!
    wait_for_line '^mpr ready' "$log" $viewer 1200 || { echo "$kind: no reconstruction"; cat "$log"; return 1; }
    local win
    win=$(find_window '^wheel_viewer$' 10)
    xdotool mousemove --window "$win" 800 350
    sleep 1
    # the picture's middle, away from the overlay's texts
    "$out/screen_counter" 400 250 800 500 1500 60 > "$counted" &
    local counter=$!
    wait_for_line '^counting' "$counted" $counter 50
    xdotool "${drag[@]}"
    wait $counter
    wait_for_line '^frames' "$log" $viewer 100 || true
    local pictures seconds frames
    read -r _ pictures _ seconds _ _ < <(grep '^pictures' "$counted")
    frames=$(sed -n 's/^frames //p' "$log")
    kill "$viewer" 2>/dev/null || true  # its engine ends by itself once the panel is gone
    wait $viewer 2>/dev/null || true
    rm -f "$log" "$counted"
    echo "$kind $pictures $seconds ${frames:-none}"
  }
  kinds=(0 10 30)
  [ -n "$tilt" ] && kinds=(0 30 "0@$tilt" "30@$tilt")
  [ -n "${KINDS:-}" ] && read -r -a kinds <<< "$KINDS"
  for _ in $(seq 1 "${BENCH_ROUNDS:-2}"); do
    for kind in "${kinds[@]}"; do run "$kind"; done
  done | tee "$cache/results.txt"
  awk -v first="${kinds[0]}" '
    { rate = ($3 > 0) ? $2 / $3 : 0; n[$1]++; r[$1] += rate
      printf "%s mm: %d distinct pictures in %.2f s: %.1f a second (panel frames %s)\n", $1, $2, $3, rate, $4 }
    END {
      for (k in n) printf "%s mm mean: %.1f pictures a second, %.2f of %s'"'"'s\n", k, r[k] / n[k], (r[first] > 0) ? (r[k] / n[k]) / (r[first] / n[first]) : 0, first
    }' "$cache/results.txt"
  exit 0
fi
screen_run 1600x1000x24 env QT_QPA_PLATFORM=xcb bash "$0" "$build" ${tilt:+"$tilt"} --inside
