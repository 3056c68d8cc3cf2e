#!/usr/bin/env bash
# Starts Vistrel.exe in OUT (beside the bundled sample's DICOMDIR) and, with real input
# (xdotool), takes it to the sample's CT: Yes to the start-up question, the patient
# "CompressedSamples^CT1" in the patient navigator, its study box and its tile, so the stack
# window shows the CT slice drawn by its engine.
#   show_sample_ct.sh OUT --stay          the workstation stays open until the user closes it
#   show_sample_ct.sh OUT --shot FILE     saves a screenshot of the screen to FILE and ends it
# Positions are those of the main window maximized; the navigator lists the patients by name,
# the CT patient third.
set -euo pipefail
source "$(cd "$(dirname "$0")/.." && pwd)/tests/tools/screen.sh"
out=$1 mode=$2 file=${3:-}
cd "$out"
log=$(mktemp)
VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>&1 &
pid=$!
finish() {
  if [ "$mode" = --shot ]; then { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true; fi
  rm -f "$log"
}
trap finish EXIT
about=$(find_window "About Vistrel" 90)
[ -n "$about" ] || { echo "Vistrel.exe showed no start-up question"; cat "$log"; exit 1; }
sleep 0.5
xdotool mousemove --window "$about" 273 290 click 1
nav=$(find_window "DICOMDIR Navigator" 60)
if [ -n "$nav" ]; then
  sleep 1
  xdotool mousemove --window "$nav" 124 135 click 1  # the third patient's row
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$nav")"
  xdotool mousemove --window "$nav" $((WIDTH * 812 / 982)) $((HEIGHT - 17)) click 1
fi
for _ in $(seq 1 150); do grep -q "boxes complete" "$log" && break; sleep 0.2; done
sleep 1
win=$(find_window "^Vistrel$" 10)
# The program opens the first study's box by itself; a closed box shows no tile icon, and a
# click on its title opens it.
tile_shown() {
  [ "$(import -window root png:- | convert png:- -crop 100x90+50+150 +repage \
        -format '%[fx:standard_deviation > 0.15 ? 1 : 0]' info:)" = 1 ]
}
if ! tile_shown; then
  xdotool mousemove --window "$win" 120 115 click 1
  sleep 2
fi
xdotool mousemove --window "$win" 101 200 click 1  # the tile opens its stack window
for _ in $(seq 1 150); do grep -q " ready: " "$log" && break; sleep 0.2; done
sleep 2
grep -q " ready: " "$log" || { echo "the CT stack did not open"; cat "$log"; exit 1; }
if [ "$mode" = --shot ]; then
  import -window root "$file"
else
  wait "$pid" || true
fi
