#!/usr/bin/env bash
# The start of Vistrel.exe as a user sees it, under Xvfb with xdotool, on file sets of one and of
# several studies, for one build or two side by side (before and after a change):
#   bench/startup/run_start.sh [--build NAME=OUT]... [--sets LIST] [--rounds N]
# Defaults: one build, after=build/release/out; 3 rounds; the sets ct5000s,ct20000x4s. OUT is a
# build's out folder (Vistrel.exe with its parts); the benchmark's own tools (launch_to_map,
# minimal_window) come from build/release/out, dicom_dump from build/release.
#   ct5000s     5,000 CT images, one patient, one study of 50 series (the first of 300 images);
#   ct5000x4s   the same 5,000 images in four studies of the patient (a year apart);
#   ct20000x4s  20,000 images in four studies of 5,000 in that shape.
# Each study's first series holds 300 images of 512 x 512 (what a start shows first); the
# others' images are 64 x 64 (`make_viewer_fileset.py --bench N --studies S --rest-size 64`), so
# that a set is written and listed in minutes; the DICOMDIR holds the same records as with
# full-size images. Made once into $VISTREL_BENCH_CACHE (default ~/.cache/vistrel-bench).
#
# A run, each build and set once a round, the order of the builds and of the sets turning each
# round, the program beside the set (hard links to its files):
#   launch to question    ms from the launch to the map of the start-up question's window on the
#                         X screen (launch_to_map); beside it the same for minimal_window, a Qt 6
#                         Widgets window and nothing else, and for `minimal_window --texts`, the
#                         same window with the question's texts and hand cursor in plain Qt, each
#                         launched right before, and the ratios;
#   answer to boxes       ms from the answer (a click on its Ok, as soon as its place is known) to
#                         the study boxes listed (the program's clock); "less ticks": without the
#                         fixed timers on that way, the 100 ms deferred start and one 50 ms tick
#                         per study box;
#   first tile            a closed first box opened by a click on its open button, as a user does:
#                         ms from that click to its first tile filled and painted (one tile per
#                         100 ms tick); the tile is clicked then;
#   tile to ready         ms from the tile's click (or, when the program opened the stack itself,
#                         from the boxes listed) to the first stack's engine ready;
#   load                  the load average before and after the run.
# The medians per build and set follow, with the ratios of each set to ct5000s and of the
# launch to the minimal window's. Run it under `taskset -c 4-7` on the shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)

load() { cut -d' ' -f1 /proc/loadavg; }

if [ "${1:-}" = --inside ]; then
  shift
  root=$1 rounds=$2 builds=$3 sets=$4 results=$5 tools=$6
  source "$source_dir/tests/tools/screen.sh"
  source "$source_dir/bench/first_stack.sh"
  IFS=, read -r -a build_list <<<"$builds"
  IFS=, read -r -a set_list <<<"$sets"
  # The minimal window's launch to map (with the question's texts when given --texts), its
  # program ended at once.
  minimal_once() {
    local result=$root/minimal.result pid
    rm -f "$result"
    "$tools/launch_to_map" "$result" "Minimal Qt window" "$tools/minimal_window" "$@" >/dev/null 2>&1 || true
    pid=$(sed -n 's/^pid //p' "$result" 2>/dev/null)
    [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
    sed -n 's/^mapped //p' "$result" 2>/dev/null
  }
  run_once() {
    local round=$1 build=$2 set=$3 dir log result pid before minimal texts mapped steps
    dir=$root/$build/$set log=$root/$build/$set/start.log result=$root/$build/$set/start.result
    steps=$root/$build/$set/steps
    before=$(load)
    minimal=$(minimal_once)
    texts=$(minimal_once --texts)
    cd "$dir"
    rm -f "$result" "$steps"
    QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 "$tools/launch_to_map" "$result" "About Vistrel" ./Vistrel.exe \
      >"$log" 2>"$dir/start.err"
    pid=$(sed -n 's/^pid //p' "$result")
    mapped=$(sed -n 's/^mapped //p' "$result")
    if [ "$mapped" = none ] || ! click_button AboutOk "$log"; then
      echo "round $round $build $set: no start-up question"; kill -9 "$pid" 2>/dev/null || true; cd "$source_dir"; return 0
    fi
    FIRST_STACK_STEPS=$steps open_first_stack "$log" "$pid" >/dev/null
    wait_for_line " ready: " "$log" "$pid" || echo "round $round $build $set: no stack ready"
    kill -9 "$pid" 2>/dev/null || true
    for _ in $(wait_steps 0.05); do process_ended "$pid" && break; sleep 0.05; done
    awk -v round="$round" -v build="$build" -v set="$set" -v mapped="$mapped" -v minimal="${minimal:-none}" -v texts="${texts:-none}" \
        -v load="$before -> $(load)" -v box_click="$(sed -n 's/^box //p' "$steps" 2>/dev/null)" \
        -v tile_click="$(sed -n 's/^tile //p' "$steps" 2>/dev/null)" '
      /^start: program clock at / { clock = $5 / 1000 }
      /^start: .*; t=/ { split($0, a, "; t="); t[substr(a[1], 8)] = a[2] }
      /boxes complete: / { boxes = $NF }
      /^study box 0 tile 0: / && tile == "" { split($0, a, "t="); tile = a[2] }
      / ready: / && ready == "" { split($0, a, "t="); ready = a[2] }
      END {
        answered = t["question answered"]; listed = t["study boxes listed"]
        printf "round %s %s %s: launch to question %.0f ms (minimal Qt window %.0f ms, ratio %.2f; with the question'"'"'s texts %.0f ms, ratio %.2f)",
               round, build, set, mapped, minimal, (minimal > 0 ? mapped / minimal : 0), texts, (texts > 0 ? mapped / texts : 0)
        printf " | answer to boxes %d ms (%d boxes, less ticks %d ms)", listed - answered, boxes,
               listed - answered - 100 - 50 * boxes
        if (box_click != "" && tile != "") printf " | first tile %d ms after the box click", clock + tile - box_click
        else printf " | first tile: box opened by the program"
        from = tile_click != "" ? tile_click - clock : listed
        if (ready != "") printf " | tile to ready %d ms", ready - from
        else printf " | no stack ready"
        printf " | load %s\n", load
      }' "$log"
    cd "$source_dir"
  }
  for round in $(seq 1 "$rounds"); do
    nb=${#build_list[@]} ns=${#set_list[@]}
    for k in $(seq 0 $((ns - 1))); do
      set=${set_list[$(((k + round - 1) % ns))]}
      for b in $(seq 0 $((nb - 1))); do
        build=${build_list[$(((b + round - 1 + k) % nb))]}
        run_once "$round" "$build" "$set" | tee -a "$results"
        sleep 0.5
      done
    done
  done
  exit 0
fi

builds=() rounds=3 sets=ct5000s,ct20000x4s
while [ $# -gt 0 ]; do
  case $1 in
    --build) builds+=("$2"); shift 2 ;;
    --sets) sets=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--build NAME=OUT]... [--sets LIST] [--rounds N]"; exit 2 ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=(after=build/release/out)
tools=$(cd build/release/out && pwd)
for tool in launch_to_map minimal_window; do
  [ -x "$tools/$tool" ] || { echo "no $tools/$tool (cmake --build build/release --target $tool)"; exit 1; }
done
dicom_dump=$(find build/release -name dicom_dump -type f -perm -u+x | head -n 1)
source "$source_dir/tests/tools/screen.sh"
source "$source_dir/bench/cached_set.sh"
screen_require xdotool
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}
mkdir -p "$cache"
make_set() {
  local name=$1 images=$2 studies=$3
  make_cached_set "$cache/$name" "$dicom_dump" \
    "writing $images CT images in $studies studies and their DICOMDIR into $cache/$name (once)" \
    /usr/bin/python3 tests/tools/make_viewer_fileset.py {} --bench "$images" --studies "$studies" --rest-size 64
}
exec 9>"$cache/.peers_screen.lock"
flock 9
IFS=, read -r -a wanted <<<"$sets"
for set in "${wanted[@]}"; do
  case $set in
    ct5000s) make_set ct5000s 5000 1 ;;
    ct5000x4s) make_set ct5000x4s 5000 4 ;;
    ct20000x4s) make_set ct20000x4s 20000 4 ;;
    *) echo "unknown set $set (ct5000s, ct5000x4s or ct20000x4s)"; exit 2 ;;
  esac
done
flock -u 9
results_dir=$cache/startup_start
root=$results_dir/programs
rm -rf "$root" && mkdir -p "$root"
names=""
for spec in "${builds[@]}"; do
  name=${spec%%=*} out=$(cd "${spec#*=}" && pwd)
  names="$names${names:+,}$name"
  for set in "${wanted[@]}"; do
    mkdir -p "$root/$name/$set"
    cp -al "$cache/$set/DICOMDIR" "$cache/$set/BENCH1" "$root/$name/$set/"
    copy_vistrel "$out" "$root/$name/$set" Vistrel.ini VOIPresets.ini PaletteColorPresets.ini InfoScreen.ini \
      HangingProtocol.xml
  done
done
results=$results_dir/results.txt
: >"$results"
echo "$(date -u '+%F %H:%M UTC'); builds ${builds[*]}; $rounds rounds of $sets; load $(load)" | tee -a "$results"
screen_run 1600x1000x24 bash "$0" --inside "$root" "$rounds" "$names" "$sets" "$results" "$tools"
# Medians per build and set; the ratios to the same build's ct5000s.
awk '
  /^round / && / launch to question / {
    key = $3 " " $4; sub(":", "", key); n[key]++
    if (match($0, /launch to question [0-9.]+ ms \(minimal Qt window [0-9.]+ ms/)) {
      split(substr($0, RSTART, RLENGTH), f, " "); launch[key, n[key]] = f[4]; minimal[key, n[key]] = f[9]
    }
    if (match($0, /with the question.s texts [0-9.]+ ms/)) {
      split(substr($0, RSTART, RLENGTH), f, " "); texts[key, n[key]] = f[5]
    }
    if (match($0, /answer to boxes [0-9-]+ ms \([0-9]+ boxes, less ticks [0-9-]+/)) {
      split(substr($0, RSTART, RLENGTH), f, " "); boxes[key, n[key]] = f[4]; less[key, n[key]] = f[10]
    }
    tile[key, n[key]] = match($0, /first tile [0-9-]+/) ? substr($0, RSTART + 11, RLENGTH - 11) : ""
    ready[key, n[key]] = match($0, /tile to ready [0-9-]+/) ? substr($0, RSTART + 14, RLENGTH - 14) : ""
  }
  function median(a, key, count,   i, j, m, v, tmp) {
    m = 0
    for (i = 1; i <= count; i++) if (a[key, i] != "") v[++m] = a[key, i] + 0
    if (m == 0) return -1
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
    return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
  END {
    for (key in n) {
      split(key, k, " "); b = k[1]; s = k[2]
      L[key] = median(launch, key, n[key]); M[key] = median(minimal, key, n[key]); X[key] = median(texts, key, n[key])
      B[key] = median(boxes, key, n[key]); T[key] = median(less, key, n[key])
      first = median(tile, key, n[key])
      first = first < 0 ? "opened by the program" : (first " ms after the box click")
      printf "%s %s: launch to question %d ms (minimal Qt window %d ms, ratio %.2f; with the question'"'"'s texts %d ms, ratio %.2f), answer to boxes %d ms (less ticks %d ms), first tile %s, tile to ready %d ms (medians of %d)\n",
             b, s, L[key], M[key], (M[key] > 0 ? L[key] / M[key] : 0), X[key], (X[key] > 0 ? L[key] / X[key] : 0), B[key], T[key],
             first, median(ready, key, n[key]), n[key]
    }
    for (key in n) {
      split(key, k, " "); base = k[1] " ct5000s"
      if (k[2] != "ct5000s" && (base in B) && B[base] > 0)
        printf "%s: answer to boxes %s / ct5000s %.2f (less ticks %.2f)\n", key, k[2], B[key] / B[base],
               (T[base] > 0 ? T[key] / T[base] : 0)
    }
  }' "$results" | sort | tee -a "$results"
echo "results: $results"
