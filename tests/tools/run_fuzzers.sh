#!/usr/bin/env bash
# The libFuzzer runs of the readers of hostile files, by hand (not by CI): configures and
# builds build/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs the
# targets side by side, one process each, for SECONDS (default 1800) each over a working copy
# of its seed corpus (build/fuzz/corpus-<target>, kept from run to run).
#   run_fuzzers.sh [SECONDS] [TARGET...]   targets: fuzz_dicom_io (the file reader),
#                                          fuzz_dicomdir (the DICOMDIR reader and writer),
#                                          fuzz_conversion (reading, decoding and encoding),
#                                          fuzz_print_screen_info (the overlay-text blocks
#                                          of pictures rendered for print),
#                                          fuzz_print_job (print-job files),
#                                          fuzz_presentation_state (presentation-state files),
#                                          fuzz_export_job (the export job document),
#                                          fuzz_hanging_protocol (HangingProtocol.xml),
#                                          fuzz_capture_block (the engine's capture blocks),
#                                          fuzz_mpr_data (the MPR data file and the
#                                          projection record),
#                                          fuzz_tools_ini (the general- and advanced-tools
#                                          ini and the parameter grammar),
#                                          fuzz_unpackwell_jpeg_decode,
#                                          fuzz_unpackwell_rle_decode (the pixel decoders),
#                                          fuzz_codecs_stream_checks (the JPEG and RLE
#                                          stream checks)
# Without targets, all of them that the tree defines; a target the tree does not define is
# left out with a note (a named one as well as a default one).
#
# Failures: a crash, a sanitizer report, an allocation over 256 MB (or 2 GB of RSS) and an
# input slower than 1 s end that target's run at once, its input kept as
# build/fuzz/crash-<target>-*.
#
# Timeouts under load: libFuzzer's 1 s timeout measures wall time, and on a machine busy with
# other builds an input of 200-300 ms can overrun it. So a timeout is not taken at its word:
# the input is run again alone, in a fresh process, RETIMES times (default 5). Its time is
# the median of the cpu time (user and system) each run takes beyond that of an empty input:
# the wall time of those runs rises with the load too (one input took 770-1750 ms beside the
# two other fuzzers and a test writing 4 GB, and 340-530 ms wall, 310-490 ms cpu at load 20
# a little later). Over 1 s of cpu, or a run cut off at 10 s, fails the run; otherwise the
# timeout is recorded as load-induced (its input kept as build/fuzz/load-timeout-<target>-*,
# both times in the summary) and libFuzzer is started again on the same corpus for the rest
# of the time.
# A restart reloads the corpus (all that the run has found so far) before fuzzing goes on:
# corpora of 1800-5000 inputs took 17-28 s to reload at load 21-24 (the three targets side by
# side on a shared 8-core machine), the fuzzing time each such timeout costs.
# A restart loop was chosen over libFuzzer's fork mode (-fork=1 -ignore_timeouts=1), which
# would only let the inputs be re-timed after the whole run and splits the corpus among jobs.
#
# The figures of each target go to build/fuzz/fuzz-<target>.log (every restart appended) and
# its summary to build/fuzz/fuzz-<target>.summary; the summaries are printed at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-1800}
shift || true
targets=("$@")
known=(fuzz_dicom_io fuzz_dicomdir fuzz_conversion fuzz_print_screen_info fuzz_print_job fuzz_presentation_state
       fuzz_export_job fuzz_hanging_protocol fuzz_capture_block fuzz_mpr_data fuzz_tools_ini
       fuzz_unpackwell_jpeg_decode fuzz_unpackwell_rle_decode fuzz_codecs_stream_checks)
[ ${#targets[@]} -gt 0 ] || targets=("${known[@]}")
build="$root/build/fuzz"
pydicom_files=/usr/lib/python3/dist-packages/pydicom/data/test_files
limit_ms=1000
retimes=${RETIMES:-5}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTREL_FUZZ=ON -DVISTREL_SANITIZE=ON -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF >/dev/null || exit 1
defined=$(cmake --build "$build" --target help 2>/dev/null | sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p')
present=()
for target in "${targets[@]}"; do
  if grep -qx "$target" <<<"$defined"; then present+=("$target"); else echo "$target: not defined in this tree, left out"; fi
done
targets=("${present[@]}")
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target to run"; exit 1; }
cmake --build "$build" -j 4 --target "${targets[@]}" || exit 1

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Seeds: the readers' corpus, small files of pydicom's test set, DICOMDIRs, and the pixel
# decompressor's streams. The other targets' seeds are the tree's fuzz/corpus/<target without
# fuzz_> (or fuzz/corpus/<target>).
seed() {
  local target=$1 corpus=$2
  mkdir -p "$corpus"
  case $target in
    fuzz_dicomdir)
      if [ -d "$pydicom_files/dicomdirtests" ]; then
        find "$pydicom_files/dicomdirtests" -name 'DICOMDIR*' -size -200k \
          -exec sh -c 'cp "$1" "$2/$(echo "$1" | md5sum | cut -c1-12)"' _ {} "$corpus" \;
      fi
      if [ -f "$root/build/asan/out/DICOMDIR" ]; then cp "$root/build/asan/out/DICOMDIR" "$corpus/sample"; fi ;;
    fuzz_conversion)
      cp "$root"/dicom/io/fuzz/corpus/* "$corpus/"
      for f in CT_small.dcm MR_small_RLE.dcm JPEG-lossy.dcm SC_rgb_small_odd_jpeg.dcm SC_rgb_rle.dcm \
               SC_rgb_small_odd.dcm MR_small.dcm OBXXXX1A_rle.dcm; do
        if [ -f "$pydicom_files/$f" ]; then cp "$pydicom_files/$f" "$corpus/"; fi
      done ;;
    fuzz_unpackwell_*) cp "$root/components/unpackwell/fuzz/corpus/${target#fuzz_unpackwell_}"/* "$corpus/" ;;
    fuzz_codecs_stream_checks) cp "$root"/components/unpackwell/fuzz/corpus/*/* "$corpus/" ;;
    fuzz_dicom_io) cp "$root"/dicom/io/fuzz/corpus/* "$corpus/" ;;
    *)
      local seeds
      seeds=$(find "$root" -path "$root/build" -prune -o -type d \( -path "*/fuzz/corpus/${target#fuzz_}" \
                -o -path "*/fuzz/corpus/$target" \) -print | head -1)
      if [ -n "$seeds" ]; then cp "$seeds"/* "$corpus/"; else echo "$target: no seed corpus found" >&2; fi ;;
  esac
}

# One run of an input in a fresh process: "wall cpu" in ms, wall from libFuzzer's "Executed
# ... in N ms" (10000 when cut off at 10 s), cpu the process's user and system time.
run_once() {
  local target=$1 input=$2 out cpu
  out=$(mktemp)
  cpu=$( { TIMEFORMAT='%3U %3S'; time (cd "$build/out" && "./$target" -timeout=10 -runs=1 "$input" >"$out" 2>&1); } 2>&1 |
         awk '{ printf "%d", ($1 + $2) * 1000 }')
  echo "$(sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' "$out" | grep . || echo 10000) $cpu"
  rm -f "$out"
}

# The cpu time of a run of an empty input: the start of the process, taken off the inputs'.
startup_cpu() {
  local target=$1 empty cpus=()
  empty=$(mktemp)
  for i in 1 2 3; do cpus+=("$(run_once "$target" "$empty" | cut -d' ' -f2)"); done
  rm -f "$empty"
  echo "${cpus[*]}" | median
}

# RETIMES runs of one input alone: "wall-list|cpu-list" in ms, cpu less the process's start.
time_alone() {
  local target=$1 input=$2 base walls=() cpus=() i wall cpu
  base=$(startup_cpu "$target")
  for ((i = 0; i < retimes; i++)); do
    read -r wall cpu < <(run_once "$target" "$input")
    walls+=("$wall")
    cpus+=("$((cpu > base ? cpu - base : 0))")
    [ "$wall" -lt 10000 ] || break
  done
  echo "${walls[*]}|${cpus[*]}"
}

median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One target for SECONDS of fuzzing, restarted after each load-induced timeout.
run_target() {
  local target=$1
  local corpus="$build/corpus-$target" log="$build/fuzz-$target.log" summary="$build/fuzz-$target.summary"
  local deadline=$(($(date +%s) + seconds)) runs=0 executed=0 peak=0 load_timeouts=0 status=0 verdict="no failure"
  local notes=() left rc part input times walls cpus wall cpu timing kept started=$(date +%s)
  seed "$target" "$corpus"
  : >"$log"
  while left=$((deadline - $(date +%s))); [ "$left" -gt 0 ]; do
    runs=$((runs + 1))
    part="$build/fuzz-$target.part"
    echo "=== start $runs at $(date -u +%T), $left s left, load $(cut -d' ' -f1-3 /proc/loadavg)" >>"$log"
    (cd "$build/out" && "./$target" -max_total_time="$left" -timeout=1 -malloc_limit_mb=256 \
      -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=1 \
      -artifact_prefix="$build/crash-$target-" "$corpus") >"$part" 2>&1
    rc=$?
    cat "$part" >>"$log"
    executed=$((executed + $(sed -n 's/^stat::number_of_executed_units: *//p' "$part" | tail -1 | grep . || echo 0)))
    peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$part" | awk -v p="$peak" '$1 > p { p = $1 } END { print p }')
    [ "$rc" -eq 0 ] && break
    input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$part" | tail -1)
    if [ "$rc" -eq 70 ] && grep -q 'ERROR: libFuzzer: timeout' "$part" && [ -f "$input" ]; then
      times=$(time_alone "$target" "$input")
      walls=${times%|*} cpus=${times#*|}
      wall=$(echo "$walls" | median) cpu=$(echo "$cpus" | median)
      timing="wall $walls ms (median $wall), cpu $cpus ms (median $cpu), load $(cut -d' ' -f1 /proc/loadavg)"
      if [ "$cpu" -gt "$limit_ms" ] || [ "$wall" -ge 10000 ]; then
        verdict="FAILED: slower than $limit_ms ms alone: $timing, input $input"
        status=1
        break
      fi
      load_timeouts=$((load_timeouts + 1))
      kept="$build/load-timeout-$target-$(basename "$input" | sed 's/.*timeout-//')"
      mv "$input" "$kept"
      notes+=("  load-induced timeout at $(date -u +%T): alone $timing, $kept")
      continue
    fi
    verdict="FAILED (exit $rc): $(grep -m1 -E 'ERROR|out-of-memory|SUMMARY' "$part"), input ${input:-none}"
    status=1
    break
  done
  rm -f "$build/fuzz-$target.part"
  {
    echo "$target: $verdict"
    echo "  $(($(date +%s) - started)) s of $seconds, $runs start(s), executed inputs $executed, peak RSS $peak MB," \
         "corpus $(find "$corpus" -type f | wc -l) files ($(du -sh "$corpus" | cut -f1))," \
         "load-induced timeouts $load_timeouts"
    for n in "${notes[@]}"; do echo "$n"; done
  } >"$summary"
  return $status
}

echo "fuzzing ${targets[*]} ($seconds s each, side by side); logs in $build/fuzz-<target>.log"
declare -A pids
for target in "${targets[@]}"; do
  run_target "$target" &
  pids[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  wait "${pids[$target]}" || status=1
  cat "$build/fuzz-$target.summary"
done
echo "load at the end: $(uptime)"
exit $status
