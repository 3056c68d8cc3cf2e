#!/usr/bin/env bash
# File > "open folder" of the whole program on 5,000 CT images of 512 x 512, beside dcmmkdir +r
# on the same folder, in one run. Vistrel.exe runs under Xvfb with real input (xdotool): the
# folder is typed into the folder dialog and Return pressed; the figures are the time from that
# Return to the save question, and to the opening's end with the answer No (nothing written).
# dcmmkdir (+r, the fastest of its ways that gives a DICOMDIR of every file) reads the same
# headers and writes a DICOMDIR, which is checked (every image one IMAGE record) and removed.
#   bench/open_folder/run_bench.sh [BUILD] [RUNS] [BUSY]   (defaults build/release 3 0)
# BUSY > 0 starts that many busy loops for the run (a loaded machine); the load average is
# printed beside every figure. The images are made once into $VISTREL_BENCH_CACHE/open_folder
# (default ~/.cache/vistrel-bench, about 2.5 GB; tests/tools/make_viewer_fileset.py --bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
build=${1:-build/release}
runs=${2:-3}
busy=${3:-0}
out=$(cd "$build/out" && pwd)

if [ "${4:-}" = --inside ]; then
  work=$5 folder=$6
  cd "$work"
  source "$source_dir/tests/tools/screen.sh"
  vistrel_start_up "$work/log" "$work/err" optional
  now() { date +%s%N; }
  load() { cut -d' ' -f1 /proc/loadavg; }
  # True once the log holds more than N lines matching PATTERN; false after ten minutes.
  until_more() {
    local _
    for _ in $(seq 1 60000); do
      [ "$(grep -c -- "$1" "$work/log" || true)" -gt "$2" ] && return 0
      sleep 0.01
    done
    return 1
  }
  for run in $(seq 1 "$runs"); do
    open_button_menu File file "$work/log" || { echo "the File menu did not open"; exit 1; }
    choose_menu_item "$work/log" file "open folder" || { echo "no item open folder"; exit 1; }
    dialog=$(find_window "Select Folder")
    [ -n "$dialog" ] || { echo "no folder dialog"; exit 1; }
    wait_until has_focus "$dialog" || { echo "the folder dialog did not take the keyboard"; exit 1; }
    xdotool type --delay 5 "$folder"
    sleep 0.5
    asked=$(grep -c "^message box: Warning" "$work/log" || true)
    ended=$(grep -c "^opening ended: " "$work/log" || true)
    navs=$(grep -c "^navigator: " "$work/log" || true)
    at=$(load)
    start=$(now)
    xdotool key Return
    # The program's report lines come as each thing happens; the log is looked at every 10 ms.
    until_more "^message box: Warning" "$asked" || { echo "no save question"; exit 1; }
    question=$(now)
    box=$(find_window "^Warning")
    [ -n "$box" ] || { echo "no save question"; exit 1; }
    answer_box "$box" n || { echo "the save question took no answer"; exit 1; }
    # The opening ends once the first patient is shown; a patient navigator that comes first
    # (it waits for the user) ends the figure there and is closed with Ok.
    until_more "^opening ended: \|^navigator: " "$((ended + navs))" || { echo "the opening did not end"; exit 1; }
    shown=$(now)
    if [ "$(grep -c "^navigator: " "$work/log" || true)" -gt "$navs" ]; then
      nav=$(find_window "DICOMDIR Navigator")
      wait_until has_focus "$nav" || true
      click_navigator "$work/log" ok || true
      wait_for_line "^opening ended: $((ended + 1));" "$work/log" "$vistrel_pid" || true
    fi
    awk -v r="$run" -v a="$start" -v q="$question" -v s="$shown" -v l="$at" 'BEGIN {
      printf "vistrel  run %d: Return to the save question %6.0f ms, to the opening end (No) %6.0f ms; load %s\n",
             r, (q - a) / 1e6, (s - a) / 1e6, l }'
    sleep 1
  done
  exit 0
fi

# The 5,000 CT images, written once (sets $folder).
source bench/open_folder/bench_folder.sh
count=$(find "$folder" -type f | wc -l)
work=$(mktemp -d)
source bench/busy_loops.sh
cleanup() {
  stop_busy_loops
  rm -rf "$work"
  rm -f "$folder/DICOMDIR"
}
trap cleanup EXIT
start_busy_loops "$busy"

# The program opens a small file set of its own at start-up, as run_open_folder.sh does.
source "$source_dir/tests/tools/screen.sh"
copy_vistrel "$out" "$work"
/usr/bin/python3 tests/tools/make_viewer_fileset.py "$work/DATA" >/dev/null
"$(find "$build" -name dicom_dump -type f -perm -u+x | head -n 1)" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
echo "folder: $count images, $(du -sb "$folder" | cut -f1) bytes; $(nproc) cores; busy loops: $busy"
find "$folder" -type f -exec cat {} + >/dev/null  # both read from the page cache

# dcmmkdir +r: the DICOMDIR must hold one IMAGE record for every image.
for run in $(seq 1 "$runs"); do
  rm -f "$folder/DICOMDIR"
  at=$(cut -d' ' -f1 /proc/loadavg)
  t0=$(date +%s%N)
  (cd "$folder" && dcmmkdir -q +r +id . -Pgp) || echo "dcmmkdir failed"
  t1=$(date +%s%N)
  images=$(/usr/bin/python3 -c 'import sys, pydicom
d = pydicom.dcmread(sys.argv[1])
print(sum(1 for r in d.DirectoryRecordSequence if r.DirectoryRecordType == "IMAGE"))' "$folder/DICOMDIR")
  [ "$images" = "$count" ] || { echo "dcmmkdir's DICOMDIR holds $images images, not $count"; exit 1; }
  awk -v r="$run" -v a="$t0" -v b="$t1" -v l="$at" -v n="$images" 'BEGIN {
    printf "dcmmkdir run %d: +r, valid DICOMDIR of %d images    %6.0f ms; load %s\n", r, n, (b - a) / 1e6, l }'
done
rm -f "$folder/DICOMDIR"
screen_run 1280x1024x24 bash "$0" "$build" "$runs" "$busy" --inside "$work" "$folder"
