#!/usr/bin/env bash
# The whole program under Xvfb on a generated DICOMDIR of 5,000 CT images of 512 x 512 in 50
# series (the first of 300 images): the time from starting Vistrel.exe to the first picture of
# the first stack on screen, images per second when the wheel steps through the 300-image
# stack, and the peak memory of the GUI process and of its engine.
#   bench/vistrel/run_bench.sh [BUILD]     (default build/release)
# The file set is generated once into $VISTREL_BENCH_CACHE (default ~/.cache/vistrel-bench,
# about 2.7 GB) and reused. Input is real (xdotool); times come from the program's report lines
# (VISTREL_REPORT_WINDOW=1: the engine's ready and image reports with milliseconds since the
# start) and from the screen's pixels.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)

if [ "${1:-}" = --inside ]; then
  set_dir=$2
  lit=$3
  cd "$set_dir"
  source "$source_dir/tests/tools/screen.sh"
  source "$source_dir/bench/first_stack.sh"
  log=$set_dir/report.log
  region_lit() {  # share of lit pixels of the client area now
    import -window root -crop 700x750+540+130 +repage png:- 2>/dev/null |
      convert png:- -threshold 10% -format '%[fx:mean]' info: 2>/dev/null || echo 0
  }
  above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
  start=$(date +%s%N)
  QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>"$set_dir/err.log" &
  pid=$!
  trap 'kill -9 $pid 2>/dev/null || true' EXIT
  about=$(find_window "About Vistrel")
  [ -n "$about" ] || { echo "no start-up question"; cat "$log"; exit 1; }
  asked=$(date +%s%N)
  # The first picture on screen: screen_lit samples a grey patch of the first image (between
  # the phantom's lungs, in the client area's first cell) through XShm every few milliseconds,
  # having first waited out whatever lit the patch before (the question's box).
  "$lit" 878 530 30 40 0.3 0.9 60 >"$set_dir/lit.log" &
  lit_pid=$!
  click_button AboutOk "$log" || { echo "the start-up question reported no Ok"; cat "$log"; exit 1; }
  wait_for_line "boxes complete" "$log" "$pid" || true
  boxes=$(date +%s%N)
  win=$(find_window "^Vistrel$")
  # The first stack: shown by the program itself, or its first tile clicked where the program
  # reports it, as a user opens it.
  clicked=$boxes
  tile_click=$(open_first_stack "$log" "$pid")
  [ -z "$tile_click" ] || clicked=$((tile_click * 1000000))
  wait_for_line " ready: " "$log" "$pid" || true
  for _ in $(seq 1 600); do above "$(region_lit)" 0.05 && break; done
  polled=$(date +%s%N)
  wait $lit_pid || true
  lit_ms=$(sed -n 's/^lit \([0-9]*\)$/\1/p' "$set_dir/lit.log")
  if [ -n "$lit_ms" ]; then shown=$((lit_ms * 1000000)); else shown=$polled; fi
  import -window root "$set_dir/first_picture.png"
  ready=$(grep " ready: " "$log" | head -n 1)
  images=$(echo "$ready" | sed -n 's/.*images \([0-9]*\);.*/\1/p')
  ms() { echo $((($2 - $1) / 1000000)); }
  echo "first stack: $images images"
  echo "start to start-up question:            $(ms "$start" "$asked") ms"
  echo "start to study boxes complete:         $(ms "$start" "$boxes") ms"
  echo "start to engine ready (report line):   ${ready##*t=} ms (program clock)"
  echo "start to first picture on screen:      $(ms "$start" "$shown") ms ($( [ -n "$lit_ms" ] && echo XShm || echo "import, coarse"))"
  echo "  of which tile click to picture:      $(ms "$clicked" "$shown") ms"

  # Stepping: wheel turns over the picture as fast as xdotool sends them; the engine's image
  # reports give the images shown and their times.
  steps=$((images - 1))
  before=$(grep -c " image: " "$log" || true)
  xdotool mousemove --window "$win" 900 500
  sleep 1
  xdotool click --repeat "$steps" --delay 4 5
  for _ in $(seq 1 600); do
    grep -q " image: $images;" "$log" && break
    sleep 0.1
  done
  sleep 1
  import -window root "$set_dir/last_picture.png"
  reports=$(grep " image: " "$log" | tail -n +$((before + 1)))
  count=$(echo "$reports" | grep -c . || true)
  first_t=$(echo "$reports" | head -n 1 | sed 's/.*t=//')
  last=$(echo "$reports" | tail -n 1)
  last_t=${last##*t=}
  echo "wheel: $steps turns; engine image reports: $count; last: ${last%%; t=*}"
  awk -v n="$count" -v a="$first_t" -v b="$last_t" \
    'BEGIN { if (b > a) printf "stepping: %.1f images/s (%d reports in %d ms)\n", (n - 1) * 1000 / (b - a), n, b - a }'
  gui=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status)
  echo "GUI process peak memory (VmHWM):       $((gui / 1024)) MiB"
  for child in $(ps -o pid= --ppid "$pid"); do
    if [ "$(cat /proc/$child/comm 2>/dev/null)" = Pixtrane.exe ]; then
      echo "engine peak memory (VmHWM):            $(($(awk '/VmHWM/ { print $2 }' /proc/$child/status) / 1024)) MiB"
    fi
  done
  exit 0
fi

build=${1:-build/release}
out=$(cd "$build/out" && pwd)
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}
set_dir=$cache/ct5000
if [ ! -f "$set_dir/DICOMDIR" ]; then
  echo "generating 5,000 CT images of 512 x 512 and their DICOMDIR in $set_dir (once)"
  rm -rf "$set_dir.tmp"
  mkdir -p "$set_dir.tmp"
  /usr/bin/python3 tests/tools/make_viewer_fileset.py "$set_dir.tmp/DATA" --bench
  "$(find "$build" -name dicom_dump -type f -perm -u+x | head -n 1)" --build "$set_dir.tmp/DATA" >/dev/null
  # The DICOMDIR names its files relative to its own folder, beside the executable.
  mv "$set_dir.tmp/DATA"/* "$set_dir.tmp/" && rmdir "$set_dir.tmp/DATA"
  rm -rf "$set_dir" && mv "$set_dir.tmp" "$set_dir"
fi
# The program beside the file set, as it runs at a stand-alone start.
source "$source_dir/tests/tools/screen.sh"
rm -rf "$set_dir/LEXICA_DATA"
copy_vistrel "$out" "$set_dir"
echo "Vistrel.exe ($build) on $set_dir: $(find "$set_dir" -name 'IM*' | wc -l) images"
screen_run 1280x1024x24 bash "$0" --inside "$set_dir" "$out/screen_lit"
echo "screenshots: $set_dir/first_picture.png, $set_dir/last_picture.png"
