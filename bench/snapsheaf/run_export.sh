#!/usr/bin/env bash
# The series export as pictures: Snapsheaf.exe writing the pictures of a series job as the
# picture dialog's "Series Images" to JPG hands it over, beside ffmpeg writing the same number of
# JPEG pictures of the same size from the same slices, in one run:
#   bench/snapsheaf/run_export.sh [--build NAME=OUT]... [--rounds N] [--size WxH] [--quality Q]
# Defaults: one build, after=build/release/out; 3 rounds; 1280x891 (a stack window's picture);
# quality 100. OUT is a build's out folder (Snapsheaf.exe with its InfoScreen.ini).
# The series: the 300 CT slices of 512 x 512 of `engine/tests/make_stacks.py --bench`, made once
# into $VISTREL_BENCH_CACHE/export300 (default ~/.cache/vistrel-bench) with their PNG renderings
# under the files' window (`bench/film/write_pngs.py`), which ffmpeg reads. The job is the one
# the workstation writes: colour, the warning band, the window shown on the screen.
#
# Each round runs every build once and ffmpeg once, the order turning each round; each run
# prints its time, the time a picture, the ratio to ffmpeg's time of the same round, the
# pictures' size and the load average before and after. ffmpeg (its MJPEG encoder at its finest quantiser, 1, 4:2:0, the slices
# fitted into the picture with nearest-neighbour sampling and black at the sides, as the
# export draws them) is the floor: it uses every core. The medians, spreads and median ratios
# follow; with two builds or more, each build's pictures of the first round are compared with
# the first build's (byte for byte, else the largest difference of a decoded pixel).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)

load() { cut -d' ' -f1 /proc/loadavg; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

builds=() rounds=3 size=1280x891 quality=100
while [ $# -gt 0 ]; do
  case $1 in
    --build) builds+=("$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --quality) quality=$2; shift 2 ;;
    *) echo "usage: $0 [--build NAME=OUT]... [--rounds N] [--size WxH] [--quality Q]"; exit 2 ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=(after=build/release/out)
width=${size%x*} height=${size#*x}
side=$((width < height ? width : height))
images=300
command -v ffmpeg >/dev/null || { echo "no ffmpeg"; exit 1; }

cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}
data=$cache/export300
mkdir -p "$cache"
exec 9>"$cache/.export.lock"
flock 9
if [ ! -f "$data/png/299.png" ]; then
  echo "writing the 300 CT slices and their PNG renderings into $data (once)"
  rm -rf "$data.tmp" && mkdir -p "$data.tmp"
  /usr/bin/python3 engine/tests/make_stacks.py --bench "$data.tmp"
  /usr/bin/python3 bench/film/write_pngs.py "$data.tmp" "$data.tmp/png"
  rm -rf "$data" && mv "$data.tmp" "$data"
fi

work=$cache/export_run
rm -rf "$work" && mkdir -p "$work"
results=$work/results.txt

# The job document of the series into FOLDER, as the workstation writes it.
job() {
  /usr/bin/python3 - "$data" "$1" "$width" "$height" "$quality" "$images" <<'PY'
import os, sys
data, folder, width, height, quality, images = sys.argv[1:7]
frames = "".join('\t\t\t\t\t\t\t\t\t\t<Frame file_id="%s" index="0"/>\n' % os.path.join(data, "ct%03d.dcm" % k)
                 for k in range(int(images)))
text = ('<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n<!DOCTYPE job_instruction>\n'
        '<job_instruction signature="vistrel_bmp_jpej_export" version="1">\n'
        '\t<Session id="-1"/>\n\t<Location path="%s"/>\n'
        '\t<Image paint="COLOR" format="JPEG" quality="%s" view_info="False" '
        'band="This image is not for diagnostic purposes"/>\n'
        '\t<PatientEntries>\n\t\t<Patient name="BENCH^EXPORT" id="1" sex="O">\n\t\t\t<StudyEntries>\n'
        '\t\t\t\t<Study accession_number="" id="1" modalities="CT" date="" time="">\n'
        '\t\t\t\t\t<SeriesEntries>\n\t\t\t\t\t\t<Series uid="1.2.3" number="1" date="" time="">\n'
        '\t\t\t\t\t\t\t<StackEntries>\n'
        '\t\t\t\t\t\t\t\t<Stack guid="g" rows="%s" columns="%s" window_center="40" window_width="400">\n'
        '\t\t\t\t\t\t\t\t\t<FrameEntries>\n%s\t\t\t\t\t\t\t\t\t</FrameEntries>\n'
        '\t\t\t\t\t\t\t\t</Stack>\n\t\t\t\t\t\t\t</StackEntries>\n\t\t\t\t\t\t</Series>\n'
        '\t\t\t\t\t</SeriesEntries>\n\t\t\t\t</Study>\n\t\t\t</StudyEntries>\n\t\t</Patient>\n'
        '\t</PatientEntries>\n</job_instruction>\n') % (folder, quality, height, width, frames)
with open(os.path.join(folder, "JobDocument.xml"), "w") as f:
    f.write(text)
PY
}

names=()
for spec in "${builds[@]}"; do
  name=${spec%%=*} out=$(cd "${spec#*=}" && pwd)
  [ -x "$out/Snapsheaf.exe" ] || { echo "no $out/Snapsheaf.exe (cmake --build ... --target snapsheaf)"; exit 1; }
  names+=("$name")
  mkdir -p "$work/programs/$name"
  # The program with the components it loads (the DICOM dictionary, the codecs).
  cp "$out/Snapsheaf.exe" "$out"/*.dll "$work/programs/$name/"
  [ ! -d "$out/LEXICA_DATA" ] || cp -r "$out/LEXICA_DATA" "$work/programs/$name/"
  cp "$out/InfoScreen.ini" "$work/programs/$name/" 2>/dev/null || cp "$source_dir/app/main/resources/InfoScreen.ini" "$work/programs/$name/"
done

# One export by build NAME in round R: its line, and the ms in $work/ms.
run_snapsheaf() {
  local round=$1 name=$2 folder=$work/round$1/$2 before start took count
  mkdir -p "$folder"
  job "$folder"
  before=$(load)
  start=$(now_ms)
  QT_QPA_PLATFORM=offscreen "$work/programs/$name/Snapsheaf.exe" "$folder/JobDocument.xml" 2>"$folder.log" ||
    { echo "round $round $name: Snapsheaf.exe failed"; tail -3 "$folder.log"; return 1; }
  took=$(($(now_ms) - start))
  count=$(find "$folder" -name '*.jpg' | wc -l)
  [ "$count" = "$images" ] || { echo "round $round $name: $count pictures, not $images"; return 1; }
  echo "$took" >"$work/ms"
  echo "load $before -> $(load)" >"$work/load"
  du -sm "$folder" | cut -f1 >"$work/mb"
}
run_ffmpeg() {
  local round=$1 folder=$work/round$1/ffmpeg before start
  mkdir -p "$folder"
  before=$(load)
  start=$(now_ms)
  # Padded in RGB: a 4:2:0 picture cannot be padded to an odd height.
  ffmpeg -v error -y -i "$data/png/%03d.png" \
    -vf "scale=$side:$side:flags=neighbor,format=rgb24,pad=$width:$height:$(((width - side) / 2)):$(((height - side) / 2)),format=yuvj420p" \
    -c:v mjpeg -qmin 1 -q:v 1 "$folder/%04d.jpg"
  echo $(($(now_ms) - start)) >"$work/ms"
  echo "load $before -> $(load)" >"$work/load"
  du -sm "$folder" | cut -f1 >"$work/mb"
}

echo "$(date -u '+%F %H:%M UTC'); builds ${builds[*]}; $rounds rounds of $images pictures of ${width}x$height, quality $quality; load $(load); $(nproc) cores" |
  tee -a "$results"
for round in $(seq 1 "$rounds"); do
  order=(ffmpeg "${names[@]}")
  n=${#order[@]}
  declare -A took=()
  declare -A loads=()
  declare -A mb=()
  for k in $(seq 0 $((n - 1))); do
    who=${order[$(((k + round - 1) % n))]}
    if [ "$who" = ffmpeg ]; then run_ffmpeg "$round"; else run_snapsheaf "$round" "$who"; fi
    took[$who]=$(cat "$work/ms") loads[$who]=$(cat "$work/load") mb[$who]=$(cat "$work/mb")
    sleep 0.5
  done
  for who in ffmpeg "${names[@]}"; do
    awk -v r="$round" -v who="$who" -v ms="${took[$who]}" -v floor="${took[ffmpeg]}" -v n="$images" -v load="${loads[$who]}" \
      -v mb="${mb[$who]}" 'BEGIN { printf "round %s %s: %d ms, %.1f ms a picture, %.2f x ffmpeg (%s MB) | %s\n", r, who, ms, ms / n, ms / floor, mb, load }' |
      tee -a "$results"
  done
  unset took loads mb
done

# Medians, spreads (lowest to highest) and the median of the rounds' ratios.
awk '
  /^round / {
    who = $3; sub(":", "", who); n[who]++
    ms[who, n[who]] = $4; ratio[who, n[who]] = $10
    split($0, l, "load "); loads[who] = loads[who] (loads[who] == "" ? "" : ", ") l[2]
  }
  function sorted(a, who, m, v,   i, j, t) {
    for (i = 1; i <= m; i++) v[i] = a[who, i] + 0
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
  }
  function median(a, who, m,   v) { sorted(a, who, m, v); return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2 }
  function lowest(a, who, m,   v) { sorted(a, who, m, v); return v[1] }
  function highest(a, who, m,   v) { sorted(a, who, m, v); return v[m] }
  END {
    for (who in n)
      printf "%s: median %d ms (%d to %d), %.1f ms a picture; x ffmpeg median %.2f (%.2f to %.2f); loads %s\n", who,
             median(ms, who, n[who]), lowest(ms, who, n[who]), highest(ms, who, n[who]), median(ms, who, n[who]) / '"$images"',
             median(ratio, who, n[who]), lowest(ratio, who, n[who]), highest(ratio, who, n[who]), loads[who]
  }' "$results" | sort | tee -a "$results"

# The pictures of each build against the first build's, first round.
if [ ${#names[@]} -gt 1 ]; then
  for name in "${names[@]:1}"; do
    /usr/bin/python3 - "$work/round1/${names[0]}" "$work/round1/$name" "${names[0]}" "$name" <<'PY' | tee -a "$results"
import os, sys
import numpy as np
from PIL import Image
a, b, first, other = sys.argv[1:5]
same = worst = differing = 0
names = sorted(f for f in os.listdir(a) if f.endswith(".jpg"))
for f in names:
    x, y = open(os.path.join(a, f), "rb").read(), open(os.path.join(b, f), "rb").read()
    if x == y:
        same += 1
        continue
    p = np.asarray(Image.open(os.path.join(a, f)), dtype=np.int16)
    q = np.asarray(Image.open(os.path.join(b, f)), dtype=np.int16)
    if p.shape != q.shape:
        print("%s against %s: %s differs in size %s, %s" % (other, first, f, p.shape, q.shape))
        sys.exit(1)
    differing += 1
    worst = max(worst, int(np.abs(p - q).max()))
print("%s against %s: %d of %d pictures byte for byte the same; %d differ, by at most %d grey levels"
      % (other, first, same, len(names), differing, worst))
PY
  done
fi
echo "results: $results"
