#!/usr/bin/env bash
# The libFuzzer runs of the readers of hostile files, by hand (not by CI): configures and
# builds build/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs each
# target for SECONDS (default 1800) over a working copy of its seed corpus, one after the other.
# An input that crashes, trips a sanitizer, takes longer than 1 s or allocates more than 256 MB
# ends that run with a failure; the figures of each run go to build/fuzz/fuzz-<target>.log.
#   run_fuzzers.sh [SECONDS] [TARGET...]   targets: fuzz_dicom_io (the Part 10 reader),
#                                          fuzz_dicomdir (the DICOMDIR reader and writer),
#                                          fuzz_conversion (reading, decoding and encoding)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-1800}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_dicom_io fuzz_dicomdir fuzz_conversion)
build="$root/build/fuzz"
pydicom_files=/usr/lib/python3/dist-packages/pydicom/data/test_files

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTREL_FUZZ=ON -DVISTREL_SANITIZE=ON -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j 4 --target "${targets[@]}"

# Seeds: the readers' corpus, small files of pydicom's test set, and DICOMDIRs.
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
    *) cp "$root"/dicom/io/fuzz/corpus/* "$corpus/" ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus-$target"
  seed "$target" "$corpus"
  log="$build/fuzz-$target.log"
  echo "$target: $seconds s, log $log"
  # Beside its components (the dictionary and the codecs), as every program of the build.
  if (cd "$build/out" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "./$target" -max_total_time="$seconds" -timeout=1 -malloc_limit_mb=256 -rss_limit_mb=2048 \
        -max_len=1048576 -print_final_stats=1 -artifact_prefix="$build/crash-$target-" "$corpus") >"$log" 2>&1; then
    echo "  no failure: $(grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | tr '\n' ' ')"
  else
    status=1
    echo "  FAILED; the input is saved as $build/crash-$target-*:"
    grep -E 'ERROR|SUMMARY|timeout|out-of-memory|malloc' "$log" | head -5
  fi
done
exit $status
