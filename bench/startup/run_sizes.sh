#!/usr/bin/env bash
# The start of Vistrel.exe on DICOMDIRs of growing size under Xvfb: from the answer to the
# start-up question to the first stack's engine ready (the program's own report lines), the
# first steps of the wheel right after that start, and the memory after them.
#   bench/startup/run_sizes.sh [BUILD] [ROUNDS] [--sets LIST] [--perf SET]
# Defaults: build/release, 3 rounds, the sets ct300,ct5000,ct20000:
#   ct300    300 CT images with their own DICOMDIR ($VISTREL_BENCH_CACHE/ct300set, as
#            bench/peers_screen/run_peers.sh makes it);
#   ct5000   the 5,000-image DICOMDIR of bench/vistrel (one study of 50 series);
#   ct20000  20,000 images in the same shape: one study of 50 series, the first the same 300
#            images, the other 49 of 402 each (tests/tools/make_viewer_fileset.py --bench
#            20000): what the program shows first is the 5,000-image set's, its DICOMDIR four
#            times as large.
# Each set is made once into $VISTREL_BENCH_CACHE (default ~/.cache/vistrel-bench; ct20000 takes
# about 10.5 GB), under the lock the other benchmarks take. Each round runs every set once, the
# order turning by one set a round. --perf SET adds one run of SET under `perf record` (processor
# time and page faults, with call graphs) until its stack is ready; the reports go beside the
# results (VISTREL_PERF_CALL_GRAPH=dwarf records whole call graphs, where the build has no frame
# pointers).
# A run: the program is started (hard links to the set's files beside it, with its shipped
# settings), the question answered as soon as it shows, then, once the stack is ready, 100 wheel
# turns 10 ms apart over the picture. A line per run (also in
# $VISTREL_BENCH_CACHE/startup_sizes/results.txt) gives:
#   answer to ready    ms from the question's answer to the engine's ready report (program clock),
#                      with the study boxes listed and the stack window made on the way;
#   first step         ms from the first turn sent to the first image report;
#   longest gap        the longest time between two image reports in the first second of turns
#                      (from the first turn sent), and the pictures reported in that second;
#   memory             peak resident memory (VmHWM) of Vistrel.exe and Pixtrane.exe after the turns;
#   load               the load average before and after the run.
# Medians per set and the ratio ct20000 / ct5000 are printed at the end. Run it under
# `taskset -c 4-7` on the shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)

if [ "${1:-}" = --inside ]; then
  shift
  program_root=$1 rounds=$2 sets=$3 results=$4 perf_set=$5
  source "$source_dir/tests/tools/screen.sh"
  source "$source_dir/bench/first_stack.sh"
  IFS=, read -r -a set_list <<<"$sets"
  load() { cut -d' ' -f1 /proc/loadavg; }
  ms_since() { echo $((($2 - $1) / 1000000)); }
  # One run of the program in its folder; PERF non-empty: under perf record until ready.
  run_once() {
    local round=$1 set=$2 perf=${3:-} dir log err pid about
    dir=$program_root/$set log=$program_root/$set/sizes.log err=$program_root/$set/sizes.err
    local load_before
    load_before=$(load)
    cd "$dir"
    if [ -n "$perf" ]; then
      QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 perf record -q --call-graph "${VISTREL_PERF_CALL_GRAPH:-fp}" -e task-clock,page-faults \
        -o "$perf" -- ./Vistrel.exe >"$log" 2>"$err" &
    else
      QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>"$err" &
    fi
    pid=$!
    about=$(find_window "About Vistrel" "" "$pid")
    [ -n "$about" ] || { echo "round $round $set: no start-up question"; kill -9 "$pid" 2>/dev/null || true; return 1; }
    click_button AboutOk "$log" || { echo "round $round $set: the start-up question reported no Ok"; kill -9 "$pid" 2>/dev/null || true; return 1; }
    open_first_stack "$log" "$pid" >/dev/null
    if ! wait_for_line " ready: " "$log" "$pid"; then
      echo "round $round $set: no stack ready"; kill -9 "$pid" 2>/dev/null || true; return 1
    fi
    local vistrel_pid
    vistrel_pid=$(pgrep -n -x Vistrel.exe -P "$pid" 2>/dev/null || echo "$pid")
    local picture x y w h sent
    picture=$(grep -m 1 " picture: " "$log" | sed 's/.* picture: //')
    read -r x y w h <<<"$picture"
    if [ -z "$perf" ]; then
      xdotool mousemove $((x + w / 2)) $((y + h / 2))
      sent=$(date +%s%N)
      xdotool click --repeat 100 --delay 10 5
      # The turns' pictures, or what came of them when fewer were shown.
      for _ in $(wait_steps 0.1); do grep -q " image: 101;" "$log" && break; sleep 0.1; done
    fi
    local memory=0 parts="" child comm hwm
    for child in "$vistrel_pid" $(pgrep -P "$vistrel_pid" 2>/dev/null || true); do
      comm=$(cat "/proc/$child/comm" 2>/dev/null || true)
      [ "$comm" = Vistrel.exe ] || [ "$comm" = Pixtrane.exe ] || continue
      hwm=$(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$child/status" 2>/dev/null || echo 0)
      memory=$((memory + hwm))
      parts="$parts${parts:+ + }$comm $hwm"
    done
    if [ -n "$perf" ]; then
      kill -INT "$vistrel_pid" 2>/dev/null || true
      for _ in $(wait_steps 0.1); do process_ended "$pid" && break; sleep 0.1; done
      kill -9 "$vistrel_pid" 2>/dev/null || true
    else
      kill -9 "$vistrel_pid" "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    awk -v round="$round" -v set="$set" -v sent="${sent:-0}" -v memory="$memory" -v parts="$parts" \
        -v load="$load_before -> $(load)" -v perf="$perf" '
      /^start: program clock at / { clock = $5 * 1000 }
      /^start: .*; t=/ { split($0, a, "; t="); t[substr(a[1], 8)] = a[2] }
      / made; t=/ && made == "" { split($0, a, "t="); made = a[2] }
      / ready: / && ready == "" { split($0, a, "t="); ready = a[2] }
      / image: / {
        split($0, a, "t="); at = clock + a[2] * 1000000
        if (sent > 0 && at >= sent && at < sent + 1e9) {
          if (n == 0) first = at - sent; else if (at - last > gap) gap = at - last
          last = at; n++
        }
      }
      END {
        answered = t["question answered"]
        printf "round %s %s: answer to ready %d ms (boxes listed %d, stack made %d)", round, set,
               ready - answered, t["study boxes listed"] - answered, made - answered
        if (perf != "") printf " | under perf: %s", perf
        else if (n > 0) printf " | first step %d ms, longest gap %d ms, %d pictures in the first second", first / 1e6, gap / 1e6, n
        else printf " | no picture in the first second of turns"
        printf " | memory %d MiB (%s) | load %s\n", memory, parts, load
      }' "$log"
    cd "$source_dir"
  }
  for round in $(seq 1 "$rounds"); do
    count=${#set_list[@]}
    for k in $(seq 0 $((count - 1))); do
      set=${set_list[$(((k + round - 1) % count))]}
      run_once "$round" "$set" | tee -a "$results"
      sleep 1
    done
  done
  if [ -n "$perf_set" ]; then
    run_once perf "$perf_set" "$(dirname "$results")/perf-$perf_set.data" | tee -a "$results"
  fi
  exit 0
fi

build=build/release rounds=3 sets=ct300,ct5000,ct20000 perf_set=""
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --sets) sets=$2; shift 2 ;;
    --perf) perf_set=$2; shift 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -lt 1 ] || build=${positional[0]}
[ ${#positional[@]} -lt 2 ] || rounds=${positional[1]}
out=$(cd "$build/out" && pwd)
source "$source_dir/tests/tools/screen.sh"
source "$source_dir/bench/cached_set.sh"
screen_require xdotool
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}
mkdir -p "$cache"
dicom_dump=$(find "$build" -name dicom_dump -type f -perm -u+x | head -n 1)
results_dir=$cache/startup_sizes
mkdir -p "$results_dir"
program_root=$results_dir/programs
rm -rf "$program_root"
mkdir -p "$program_root"

# Each set is made once (one maker at a time: other benchmarks share the cache) in a folder of
# its own and moved to its name when whole.
make_set() {
  local name=$1 maker=$2 images=$3
  local message="writing $images CT images of 512 x 512 and their DICOMDIR into $cache/$name (once)"
  if [ "$maker" = ct300 ]; then
    make_cached_set "$cache/$name" "$dicom_dump" "$message" /usr/bin/python3 bench/peers_screen/make_ct300.py {}
  else
    make_cached_set "$cache/$name" "$dicom_dump" "$message" \
      /usr/bin/python3 tests/tools/make_viewer_fileset.py {} --bench "$images"
  fi
}
exec 9>"$cache/.peers_screen.lock"
flock 9
IFS=, read -r -a wanted <<<"$sets"
for set in "${wanted[@]}"; do
  case $set in
    ct300) make_set ct300set ct300 300 ;;
    ct5000) make_set ct5000 bench 5000 ;;
    ct20000) make_set ct20000 bench 20000 ;;
    *) echo "unknown set $set (ct300, ct5000 or ct20000)"; exit 2 ;;
  esac
done
flock -u 9
# The program beside each set's DICOMDIR, in a folder of this benchmark's own whose files are
# hard links to the set's (the program refuses symbolic links; what it writes stays out of the
# shared set).
for set in "${wanted[@]}"; do
  folder=$cache/$set
  [ "$set" = ct300 ] && folder=$cache/ct300set
  mkdir -p "$program_root/$set"
  cp -al "$folder/DICOMDIR" "$folder/BENCH1" "$program_root/$set/"
  copy_vistrel "$out" "$program_root/$set" Vistrel.ini VOIPresets.ini PaletteColorPresets.ini InfoScreen.ini \
    HangingProtocol.xml
done
results=$results_dir/results.txt
: >"$results"
echo "$(date -u '+%F %H:%M UTC'); $build; $rounds rounds of $sets" | tee -a "$results"
screen_run 1600x1000x24 bash "$0" --inside "$program_root" "$rounds" "$sets" "$results" "$perf_set"
# Medians per set and the ratio of the largest set's to the 5,000-image set's.
awk '
  / answer to ready / {
    set = $3; sub(":", "", set)
    v = $7; n[set]++; ready[set, n[set]] = v
    if (match($0, /first step [0-9]+ ms, longest gap [0-9]+/)) {
      split(substr($0, RSTART, RLENGTH), f, " "); m[set]++; step[set, m[set]] = f[3]; gap[set, m[set]] = f[7]
    }
    if (match($0, /memory [0-9]+/)) { split(substr($0, RSTART, RLENGTH), g, " "); mem[set, n[set]] = g[2] }
  }
  function median(a, key, count,   i, j, v, tmp) {
    for (i = 1; i <= count; i++) v[i] = a[key, i]
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
    return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
  }
  END {
    for (s in n) {
      med[s] = median(ready, s, n[s])
      printf "%s: answer to ready %d ms (median of %d)", s, med[s], n[s]
      if (m[s] > 0) printf ", first step %d ms, longest gap %d ms", median(step, s, m[s]), median(gap, s, m[s])
      printf ", memory %d MiB\n", median(mem, s, n[s])
    }
    if (("ct5000" in med) && ("ct20000" in med) && med["ct5000"] > 0)
      printf "ratio ct20000 / ct5000 (answer to ready): %.2f\n", med["ct20000"] / med["ct5000"]
  }' <(grep -v "^round perf" "$results") | tee -a "$results"
if [ -n "$perf_set" ] && [ -f "$results_dir/perf-$perf_set.data" ]; then
  # Both events, each in its own section: per thread, then per library and function.
  { perf report -i "$results_dir/perf-$perf_set.data" --stdio --no-children --comms Vistrel.exe --sort tid -g none \
      2>/dev/null | grep -v '^$' | head -n 40
    perf report -i "$results_dir/perf-$perf_set.data" --stdio --no-children --sort comm,dso,symbol -g none \
      --percent-limit 0.5 2>/dev/null | grep -v '^$'; } >"$results_dir/perf-$perf_set.txt" || true
  echo "perf: $results_dir/perf-$perf_set.txt"
fi
