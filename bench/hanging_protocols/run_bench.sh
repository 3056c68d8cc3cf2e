#!/usr/bin/env bash
# Applying a hanging protocol to a study of 8 stacks in the whole program: Vistrel.exe under Xvfb
# with the real engine Hangwright.dll, on a generated DICOMDIR of one patient whose current CT
# has 8 series (and a prior CT), with a protocol file that lays the 8 stacks out in 2 x 4 cells
# (window, information, link). The HP button is clicked with real input (xdotool); the figure
# is the time from the request (the program's "hp apply" report line) to the last stack
# window's engine ready report, on the program's clock (VISTREL_REPORT_WINDOW=1). Runs RUNS
# times (default 5), each in a new program, and prints each run and the median.
#   bench/hanging_protocols/run_bench.sh [BUILD] [RUNS]     (default build/release, 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
build=${1:-build/release}
runs=${2:-5}
out=$(cd "$build/out" && pwd)
dump=$(find "$build/tests/tools" -name dicom_dump -type f | head -n 1)
source tests/tools/screen.sh
screen_require xdotool import
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in Vistrel.exe Vistrel.exe.res Lingopack_English.dll Tagbook.dll Pixtrane.exe PixtraneAvi.so ProcessGate Packwell.dll Unpackwell.dll \
         Motivar.dll Hangwright.dll Hangscribe.dll VOIPresets.ini PaletteColorPresets.ini; do
  [ -e "$out/$f" ] && cp "$out/$f" "$work/"
done
[ -d "$out/LEXICA_DATA" ] && cp -r "$out/LEXICA_DATA" "$work/"
/usr/bin/python3 app/main/tests/make_hp_fileset.py "$work/set" 1 --eight >/dev/null
"$dump" --build "$work/set" >/dev/null
mv "$work/set"/* "$work/" && rmdir "$work/set"
cells=""
for i in 0 1 2 3 4 5 6 7; do
  cells+="<DisplaySet row='$((i / 4 + 1))' column='$((i % 4 + 1))'><Modality>CT</Modality>"
  cells+="<WindowLevel centre='40' width='400'/><Information/><Link/></DisplaySet>"
done
cat >"$work/BenchProtocols.xml" <<XML
<HangingProtocols><Protocol name="CT 2x4"><Select><Modality>CT</Modality></Select>
<Layout rows="2" columns="4"/>$cells</Protocol></HangingProtocols>
XML
printf '[HANGING PROTOCOL]\nHPFileName=BenchProtocols.xml\nHPDLLName=Hangwright.dll\n' >"$work/Vistrel.ini"

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
log="$work/log"
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"\$log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
about=\$(find_window "About Vistrel" "" "\$pid")
[ -n "\$about" ] || { echo "no start-up question"; exit 1; }
click_button AboutOk "\$log" || { echo "the start-up question reported no Ok"; exit 1; }
wait_for_line " ready: " "\$log" \$pid 900 || { echo "the first stack never got ready"; exit 1; }
sleep 2
read -r bx by bw bh <<<"\$(sed -n 's/^hp button: enabled at //p' "\$log" | tail -n 1)"
[ -n "\$bx" ] || { echo "the HP button is not enabled"; exit 1; }
xdotool mousemove \$((bx + 6)) \$((by + bh / 2)) click 1
for _ in \$(seq 1 600); do
  [ "\$(grep -c '^hp applied:' "\$log")" -ge 1 ] && [ "\$(grep -c '^hp applied:' "\$log")" = "\$(grep -c '^hp apply:' "\$log")" ] && break
  sleep 0.1
done
sleep 1
import -window root "$work/shot.png"
INNER

times=()
for run in $(seq 1 "$runs"); do
  screen_run 1280x1024x24 bash "$work/inside.sh" || { cat "$work/log"; exit 1; }
  request=$(grep -m 1 '^hp apply:' "$work/log" | sed 's/.*t=//')
  done_at=$(grep '^hp applied:' "$work/log" | tail -n 1 | sed 's/.*t=//')
  readies=$(awk -v r="$request" '/ ready: / { split($0, a, "t="); if (a[2] + 0 >= r + 0) { n++; last = a[2] } } END { print n + 0, last + 0 }' "$work/log")
  read -r count last <<<"$readies"
  placed=$(awk -v r="$request" '/^hp command: PlaceStack / { split($0, a, "t="); split(a[2], b, " [+]"); if (b[1] + 0 >= r + 0) last = b[1] + b[2] } END { print last + 0 }' "$work/log")
  echo "run $run: stacks ready after the request $count; request to last ready $((last - request)) ms" \
       "(last placement done at +$((placed > 0 ? placed - request : 0)) ms, engine done at +$((done_at - request)) ms)"
  [ "$count" -ge 8 ] || { echo "not all 8 stacks got ready"; cat "$work/log"; exit 1; }
  times+=($((last - request)))
done
cp "$work/log" "$out/hp_bench_last.log" 2>/dev/null || true
cp "$work/shot.png" "$out/screenshots/hp_bench_2x4.png" 2>/dev/null || true
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "applying a protocol to a study of 8 stacks, request to the last engine ready: median $median ms over $runs runs"
