#!/usr/bin/env bash
# Side by side with dcmtk, in one run: the commands of each job alternate run by run and the
# medians of wall time, CPU (user, system) and peak memory are reported with their ratio
# (ours / peer; below 1 means ours is faster or smaller).
#   headers   read_folder --headers       vs dcmdump -q -M +sd +r
#   whole     read_folder --whole         vs dcmdump -q +sd +r
#   fileset   dicom_dump --build          vs dcmmkdir +r +id . +D DICOMDIR +I, each on a fresh
#             copy of the folder (a user's first import: every image gets its pixel-data index)
#             and, as "refileset", the same two again on the folders they have just built
#   dicomdir  dicom_dump DICOMDIR (N records, 25,000 50,000 100,000) vs dcmdump -q DICOMDIR
#   open      dicom_dump --fileset DICOMDIR (opened as a file set, the same N) vs dcmdump -q
#             DICOMDIR and vs pydicom reading it (pydicom_read.py)
# usage: bench/peers/compare.sh [IMAGES] [RUNS] [BUILD] [JOBS]
#   defaults 5000 5 build/release "headers whole fileset dicomdir open"; the folder and the
#   DICOMDIRs (linked by real offsets) are generated once under $BENCH_DATA (default
#   /tmp/vistrel-bench) and kept for later runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
images=${1:-5000}
runs=${2:-5}
build=${3:-build/release}
jobs=${4:-headers whole fileset dicomdir open}
data=${BENCH_DATA:-/tmp/vistrel-bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

folder="$data/ct$images"
if [ ! -f "$folder.complete" ]; then
  rm -rf "$folder"
  /usr/bin/python3 bench/peers/make_folder.py ct "$images" "$folder"
  touch "$folder.complete"
fi
# The folder holds the images only: a DICOMDIR (or the temporary of one whose writer was
# killed) left by an earlier run would be read by both readers of every job.
rm -f "$folder/DICOMDIR" "$folder"/.DICOMDIR.*
echo "folder: $(find "$folder" -type f -name 'IM*' | wc -l) files, $(du -sb "$folder" | cut -f1) bytes"

# measure NAME LABEL command...: one run, appends "wall user sys maxrss_kb" to $out/NAME.LABEL
measure() {
  local name=$1 label=$2
  shift 2
  /usr/bin/time -f "%e %U %S %M" -o "$out/t" "$@" > /dev/null 2> "$out/err" || {
    echo "$name/$label failed: $(tail -2 "$out/err")"
  }
  cat "$out/t" >> "$out/$name.$label"
}

report() {  # NAME [PEER...]: medians, and the ratios of ours against each peer
  local name=$1
  shift
  local files=("$out/$name.ours")
  local peer
  for peer in "${@:-peer}"; do files+=("$out/$name.$peer"); done
  /usr/bin/python3 - "$name" "${files[@]}" <<'PY'
import os, statistics, sys
def load(p):
    rows = [list(map(float, l.split())) for l in open(p) if l.strip() and l.split()[0][0].isdigit()]
    return [statistics.median(c) for c in zip(*rows)]
name, paths = sys.argv[1], sys.argv[2:]
rows = [(os.path.basename(p).split(".", 1)[1], load(p)) for p in paths]
print(f"{name:18} {'wall s':>8} {'user s':>8} {'sys s':>8} {'sys/cpu':>8} {'peak MB':>8}")
for label, v in rows:
    cpu = v[1] + v[2]
    print(f"  {label:16} {v[0]:8.2f} {v[1]:8.2f} {v[2]:8.2f} {v[2] / cpu if cpu else 0:8.2f} {v[3] / 1024:8.1f}")
o = rows[0][1]
for label, p in rows[1:]:
    print(f"  {'ours/' + label:16} {o[0] / p[0]:8.2f} {o[1] / p[1] if p[1] else 0:8.2f} "
          f"{o[2] / p[2] if p[2] else 0:8.2f} {'':8} {o[3] / p[3]:8.2f}")
PY
}

dicomdir_of() {  # N: the DICOMDIR of N records, generated once
  local file="$data/dicomdir$1/DICOMDIR"
  if [ ! -f "$file.complete" ]; then
    mkdir -p "$data/dicomdir$1"
    /usr/bin/python3 bench/peers/make_folder.py dicomdir "$1" "$file" && touch "$file.complete"
  fi
  echo "$file"
}

for job in $jobs; do
  case $job in
    headers)
      for ((i = 0; i < runs; i++)); do
        measure headers ours "$build/out/read_folder" --headers "$folder"
        measure headers peer dcmdump -q -M +sd +r "$folder"
      done
      report headers ;;
    whole)
      for ((i = 0; i < runs; i++)); do
        measure whole ours "$build/out/read_folder" --whole "$folder"
        measure whole peer dcmdump -q +sd +r "$folder"
      done
      report whole ;;
    fileset)
      # Every run starts from a fresh copy of the folder, written to the disk before the clock
      # starts; the re-import then runs on the folder each command has just built.
      copy="$data/copy$images"
      fresh() {  # SIDE: a new copy of the folder for that side
        rm -rf "$copy.$1"
        cp -r "$folder" "$copy.$1"
        sync
      }
      for ((i = 0; i < runs; i++)); do
        fresh ours
        measure fileset ours "$build/tests/tools/dicom_dump" --build "$copy.ours"
        fresh peer
        measure fileset peer bash -c "cd '$copy.peer' && exec dcmmkdir -q +r +id . +D DICOMDIR +I"
        rm -f "$copy.ours/DICOMDIR" "$copy.peer/DICOMDIR"
        sync
        measure refileset ours "$build/tests/tools/dicom_dump" --build "$copy.ours"
        measure refileset peer bash -c "cd '$copy.peer' && exec dcmmkdir -q +r +id . +D DICOMDIR +I"
      done
      rm -rf "$copy.ours" "$copy.peer"
      report fileset
      report refileset ;;
    dicomdir)
      for n in 25000 50000 100000; do
        dir=$(dicomdir_of "$n")
        for ((i = 0; i < runs; i++)); do
          measure "dicomdir$n" ours "$build/tests/tools/dicom_dump" "$dir"
          measure "dicomdir$n" peer dcmdump -q "$dir"
        done
        report "dicomdir$n"
      done ;;
    open)
      for n in 25000 50000 100000; do
        dir=$(dicomdir_of "$n")
        for ((i = 0; i < runs; i++)); do
          measure "open$n" ours "$build/tests/tools/dicom_dump" --fileset "$dir"
          measure "open$n" dcmdump dcmdump -q "$dir"
          measure "open$n" pydicom /usr/bin/python3 bench/peers/pydicom_read.py "$dir"
        done
        report "open$n" dcmdump pydicom
      done ;;
  esac
done
