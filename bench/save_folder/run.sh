#!/usr/bin/env bash
# File > "open folder" answered Yes on 5,000 CT images (2.6 GB, the folder of bench/open_folder),
# beside the disk's floor, before and after, in one run:
#   floor   cp -r of the folder, then sync -f on the copy: every byte written again into new
#           files and on the disk, which an all-or-none rewrite cannot do with less (its old
#           files stay whole until every new one is durable);
#   rm      removing that copy (what a rewrite in place adds when it lets go of the old files);
#   before  bench_save_folder built from BASE (default the commit before the save's rework);
#   after   bench_save_folder of BUILD.
# Each save writes into a fresh copy of the folder (the cache is never saved into), made and
# flushed before the clock starts. The load average is printed beside every figure.
#   bench/save_folder/run.sh [BUILD] [RUNS] [BASE] [BUSY]   (defaults build/release 3 caef8753 0)
# BUSY > 0 starts that many busy loops for the run (a loaded machine).
# The images are made once into $VISTREL_BENCH_CACHE/open_folder (default ~/.cache/vistrel-bench).
# The "before" program is built from BASE's sources with this folder's bench added, into
# build/save_folder_base (JOBS compile jobs, default 3).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
build=${1:-build/release}
runs=${2:-3}
base=${3:-caef8753}
busy=${4:-0}
jobs=${JOBS:-3}

# The 5,000 CT images, written once (sets $folder).
source bench/open_folder/bench_folder.sh

# The program before, from BASE's sources.
before_dir=build/save_folder_base
if [ "$(cat "$before_dir/commit" 2>/dev/null)" != "$base" ]; then
  echo "building bench_save_folder of $base into $before_dir"
  rm -rf "$before_dir" && mkdir -p "$before_dir/src"
  git archive "$base" | tar -x -C "$before_dir/src"
  cmake -S "$before_dir/src" -B "$before_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF >/dev/null
  echo "$base" > "$before_dir/commit"
fi
# The bench program is this folder's, in both.
rm -rf "$before_dir/src/bench/save_folder" && cp -r bench/save_folder "$before_dir/src/bench/"
cmake -S "$before_dir/src" -B "$before_dir/build" >/dev/null
cmake --build "$before_dir/build" -j "$jobs" --target bench_save_folder >/dev/null
cmake --build "$build" -j "$jobs" --target bench_save_folder >/dev/null
before=$before_dir/build/out/bench_save_folder
after=$build/out/bench_save_folder

# The copies go beside the build, on the disk the work tree is on.
work=$(mktemp -d "$source_dir/build/save_folder_work.XXXXXX")
source bench/busy_loops.sh
cleanup() {
  stop_busy_loops
  rm -rf "$work"
}
trap cleanup EXIT
start_busy_loops "$busy"

load() { cut -d' ' -f1-3 /proc/loadavg; }
now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
# A fresh copy of the folder, on the disk before the clock starts.
fresh_copy() {
  rm -rf "$work/set" && sync
  cp -r "$folder" "$work/set" && sync -f "$work/set"
}

echo "folder: $(find "$folder" -type f | wc -l) images, $(du -sb "$folder" | cut -f1) bytes; $(nproc) cores; busy loops: $busy;" \
     "$(findmnt -no FSTYPE,OPTIONS -T "$work" | cut -c1-60)"
echo "before: $base; after: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!bench' || echo ' + changes')"
find "$folder" -type f -exec cat {} + >/dev/null  # every copy reads from the page cache

for run in $(seq 1 "$runs"); do
  rm -rf "$work/floor" && sync
  at=$(load)
  t0=$(now)
  cp -r "$folder" "$work/floor"
  t1=$(now)
  sync -f "$work/floor"
  t2=$(now)
  printf "run %d  floor   %6d ms (cp -r %d, sync -f %d); load %s\n" "$run" "$(ms "$t0" "$t2")" "$(ms "$t0" "$t1")" \
         "$(ms "$t1" "$t2")" "$at"
  at=$(load)
  t0=$(now)
  rm -rf "$work/floor"
  sync
  t1=$(now)
  printf "run %d  rm      %6d ms (the copy removed); load %s\n" "$run" "$(ms "$t0" "$t1")" "$at"
  for which in before after; do
    program=$before
    [ "$which" = after ] && program=$after
    fresh_copy
    at=$(load)
    printf "run %d  %-6s  %s; load %s\n" "$run" "$which" "$("$program" "$work/set")" "$at"
  done
done
