#!/usr/bin/env bash
# The start of Vistrel.exe step by step under Xvfb: when the program clock starts (after the
# dynamic loading), the main window is made, the start-up question shows and is answered (at
# once, by xdotool), the study boxes are listed, the first stack window is made, its engine is
# ready, and the first picture is on the screen (XShm samples of a grey patch by screen_lit).
# The steps come from the program's report lines (VISTREL_REPORT_WINDOW=1: "start: <step>; t=",
# "stack ... made; t=", "stack ... ready: ...; t="), placed on the wall clock of the start.
#   bench/startup/run_timeline.sh [BUILD] [FILE SET FOLDER] [RUNS]
# Defaults: build/release, the benchmark's 5,000-image file set ($VISTREL_BENCH_CACHE/ct5000,
# made by bench/vistrel/run_bench.sh), 5 runs. The program is copied beside the DICOMDIR with its
# shipped settings and hanging-protocol component, which are removed again afterwards. Each line ends with the time to the picture
# without the time the question waited for its answer, and the load average.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)

if [ "${1:-}" = --inside ]; then
  set_dir=$2 lit=$3 runs=$4
  cd "$set_dir"
  source "$source_dir/tests/tools/screen.sh"
  source "$source_dir/bench/first_stack.sh"
  for r in $(seq 1 "$runs"); do
    log=$set_dir/timeline.log
    start=$(date +%s%N)
    QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>"$set_dir/timeline.err" &
    pid=$!
    about=""
    for _ in $(seq 1 400); do
      about=$(xdotool search --onlyvisible --name "About Vistrel" 2>/dev/null | head -n 1 || true)
      [ -n "$about" ] && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$about" ] || { echo "run $r: no start-up question"; kill -9 $pid 2>/dev/null || true; exit 1; }
    "$lit" 878 530 30 40 0.3 0.9 60 >"$set_dir/timeline.lit" &
    lit_pid=$!
    click_button AboutOk "$log" || { echo "run $r: the start-up question reported no Ok"; kill -9 $pid 2>/dev/null || true; exit 1; }
    open_first_stack "$log" "$pid" >/dev/null
    wait $lit_pid || true
    lit_ms=$(sed -n 's/^lit \([0-9]*\)$/\1/p' "$set_dir/timeline.lit")
    for _ in $(seq 1 100); do grep -q " ready: " "$log" && break; sleep 0.05; done
    kill -9 $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    awk -v start="$start" -v shown="${lit_ms:-0}" -v load="$(cut -d' ' -f1 /proc/loadavg)" -v run="$r" '
      /^start: program clock at / { clock = ($5 * 1000 - start) / 1e6; printf "run %d: program clock %d", run, clock }
      /^start: .*; t=/ { split($0, a, "; t="); step = substr(a[1], 8); t[step] = clock + a[2]; printf " | %s %d", step, clock + a[2] }
      / made; t=/ && !made { split($0, a, "t="); made = clock + a[2]; printf " | stack window made %d", made }
      / ready: / && !ready { split($0, a, "t="); ready = clock + a[2]; printf " | engine ready %d", ready }
      END {
        on = shown * 1000000 > start ? (shown * 1000000 - start) / 1e6 : -1
        printf " | picture on screen %d | without the answer'"'"'s wait %d | load %s\n", on,
               on - (t["question answered"] - t["question shown"]), load
      }' "$log"
    sleep 0.3
  done
  exit 0
fi

build=${1:-build/release}
set_dir=${2:-${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}/ct5000}
runs=${3:-5}
out=$(cd "$build/out" && pwd)
[ -f "$set_dir/DICOMDIR" ] || { echo "no DICOMDIR in $set_dir (bench/vistrel/run_bench.sh makes one)"; exit 1; }
source "$source_dir/tests/tools/screen.sh"
rm -rf "$set_dir/LEXICA_DATA"
# The settings and folders this run adds are taken away again, so that the file set stays as
# bench/vistrel/run_bench.sh (which starts the program without them) leaves it.
extras="Vistrel.ini HangingProtocol.xml Hangwright.dll Hangscribe.dll VOIPresets.ini PaletteColorPresets.ini
  InfoScreen.ini Uidsmith.dll"
added=""
for f in $extras ComposerJobs PrintJobs; do [ -e "$set_dir/$f" ] || added="$added $f"; done
trap 'for f in $added; do rm -rf "${set_dir:?}/$f"; done' EXIT
# shellcheck disable=SC2086
copy_vistrel "$out" "$set_dir" $extras
echo "Vistrel.exe ($build) on $set_dir"
screen_run 1280x1024x24 bash "$0" --inside "$set_dir" "$out/screen_lit" "$runs"
