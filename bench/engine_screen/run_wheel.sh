#!/usr/bin/env bash
# Distinct pictures on the screen while real wheel input steps a 300-image CT stack of 512 x 512
# at 1600 x 1000 under Xvfb, and the time from start to the first picture.
#   bench/engine_screen/run_wheel.sh [BUILD]      (default build/release)
# The stack (engine/tests/make_stacks.py --bench) is written once into
# $VISTREL_BENCH_CACHE/ct300 (default ~/.cache/vistrel-bench) and reused. wheel_viewer shows it
# with its engine; xdotool sends 299 wheel turns $WHEEL_DELAY_MS (default 3) ms apart over the
# picture (about 200 a second with xdotool's own time); screen_counter samples the picture's region of the X screen and
# counts the samples that differ from the one before. The peer viewer aeskulap (Debian) runs the
# same way on the same files, ours and the peer alternately for $BENCH_ROUNDS (default 2) rounds
# in one Xvfb session, and the means and their ratios are printed.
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
  # Counts the distinct pictures while 299 wheel turns go over window $1; prints
  # "<pictures> <seconds>".
  count_wheel() {
    local log
    log=$(mktemp)
    xdotool mousemove --window "$1" 800 500
    sleep 1
    # the picture's middle, away from the overlay's texts
    "$out/screen_counter" 400 250 800 500 1500 60 > "$log" &
    local counter=$!
    wait_for_line '^counting' "$log" $counter 50
    xdotool click --repeat 299 --delay "${WHEEL_DELAY_MS:-3}" 5
    wait $counter
    read -r _ pictures _ seconds _ _ < <(grep '^pictures' "$log")
    rm -f "$log"
    echo "$pictures $seconds"
  }
  # The first picture: screen_lit samples the screen's middle through XShm (every few
  # milliseconds, the same for both programs) until the middle of the stack's first image (a
  # bright disc) shows there. watch_first starts it and waits until it samples; first_picture
  # sets `first` to the milliseconds from $1 (date +%s%3N, taken right after) to the picture.
  watch_first() {
    lit_log=$(mktemp)
    "$out/screen_lit" 770 470 60 60 0.5 0.9 60 > "$lit_log" &
    lit_pid=$!
    wait_for_line '^watching' "$lit_log" $lit_pid 100 || true
  }
  first_picture() {
    wait $lit_pid || true
    local at
    at=$(sed -n 's/^lit //p' "$lit_log")
    rm -f "$lit_log"
    if [ -n "$at" ] && [ "$at" != none ]; then first=$((at - $1)); else first=none; fi
  }
  # Ours: wheel_viewer with its engine.
  run_ours() {
    local log start
    log=$(mktemp)
    watch_first
    start=$(date +%s%3N)
    (cd "$out" && ./wheel_viewer "$cache/list.txt" > "$log" 2>&1) &
    local viewer=$!
    local first
    first_picture "$start"
    wait_for_line '^ready' "$log" $viewer 600 || { cat "$log"; return 1; }
    local win
    win=$(find_window '^wheel_viewer$' 10)
    read -r pictures seconds < <(count_wheel "$win")
    kill "$viewer" 2>/dev/null || true  # its engine ends by itself once the panel is gone
    wait $viewer 2>/dev/null || true
    local own
    own=$(sed -n 's/^ready //p' "$log")
    rm -f "$log"
    echo "ours $first $pictures $seconds $own"
  }
  # The peer: aeskulap given the 300 files on its command line, its window made 1600 x 1000 as
  # soon as it shows.
  run_peer() {
    local start win first
    watch_first
    start=$(date +%s%3N)
    aeskulap "$cache"/ct*.dcm > /dev/null 2>&1 &
    local peer=$!
    win=$(find_window '^Aeskulap' 60)
    [ -n "$win" ] || { echo "peer: no window"; kill $peer $lit_pid; return 1; }
    xdotool windowmove "$win" 0 0 windowsize "$win" 1600 1000
    first_picture "$start"
    sleep 8  # all 300 images read into its cache before the wheel turns
    read -r pictures seconds < <(count_wheel "$win")
    kill $peer 2>/dev/null || true
    wait $peer 2>/dev/null || true
    echo "peer ${first:-none} $pictures $seconds"
  }
  rounds=${BENCH_ROUNDS:-2}
  for round in $(seq 1 "$rounds"); do
    run_ours
    command -v aeskulap > /dev/null && run_peer
  done | tee "$cache/results.txt"
  awk '
    { rate = ($4 > 0) ? $3 / $4 : 0; n[$1]++; r[$1] += rate; if ($2 != "none") { f[$1] += $2; fn[$1]++ } }
    { own = ""; if (NF > 4) own = " (" $5 " ms on its own clock)" }
    { printf "%s: first picture %s ms%s, %d distinct pictures in %.2f s: %.1f a second\n", $1, $2, own, $3, $4, rate }
    END {
      for (k in n) printf "%s mean: %.1f pictures a second, first picture %.0f ms\n", k, r[k] / n[k], fn[k] ? f[k] / fn[k] : -1
      if (n["peer"] && r["peer"] > 0)
        printf "ratio ours / peer: pictures a second %.2f, first picture %.2f\n", (r["ours"] / n["ours"]) / (r["peer"] / n["peer"]), (fn["peer"] && f["peer"] > 0) ? (f["ours"] / fn["ours"]) / (f["peer"] / fn["peer"]) : -1
    }' "$cache/results.txt"
  exit 0
fi
screen_run 1600x1000x24 env QT_QPA_PLATFORM=xcb bash "$0" "$build" --inside
