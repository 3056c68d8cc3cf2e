#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on a screen narrow enough that its stack window's picture
# is about 360 pixels wide (the screen's width follows the picture's reported width), with the information overlay the program shows. Twice: the bundled
# sample (Yes to the start-up question, Cancel in the navigator: the brain MR mosaic, whose
# long study description shares its row with the birth date), and a file set of one CT with
# long texts in every corner. The engine's overlay dump (PIXTRANE_OVERLAY_DUMP) must show no
# text over another, every text inside the picture, the patient's lines whole and the long
# texts shortened with an ellipsis. Then an image's own overlay plane and a 16-bit RGB image,
# each shown from a file set of its own. Screenshots: screenshots/overlay_narrow_*.png. Fails
# without Xvfb, xdotool or ImageMagick.
#   overlay_vistrel.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
dicom_dump="$2"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
[ -f "$out/DICOMDIR" ] && [ -d "$out/SAMPLE" ] || { echo "no bundled sample in $out (the build makes it)" >&2; exit 1; }
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
screen_lsan

# The long texts: pydicom's CT slice with long values in every corner, in a file set of its own.
mkdir -p "$work/long/DATA"
ct=$(/usr/bin/python3 -c "from pydicom.data import get_testdata_file; print(get_testdata_file('CT_small.dcm'))")
/usr/bin/python3 "$source_dir/engine/tests/overlay_check.py" long "$ct" "$work/long/DATA/IM0001"
"$dicom_dump" --build "$work/long/DATA" >/dev/null
mv "$work/long/DATA/DICOMDIR" "$work/long/DICOMDIR"
mv "$work/long/DATA"/* "$work/long/" && rmdir "$work/long/DATA"

# An image's own overlay plane (CT slice with a plane in 6000) and a 16-bit RGB image (GDCM's
# RLE file), each in a file set of its own: screenshots of both shown.
one_file_set() {
  local name="$1" mode="$2" src="$3"
  mkdir -p "$work/$name/DATA"
  /usr/bin/python3 "$source_dir/engine/tests/overlay_check.py" "$mode" "$src" "$work/$name/DATA/IM0001"
  "$dicom_dump" --build "$work/$name/DATA" >/dev/null
  mv "$work/$name/DATA/DICOMDIR" "$work/$name/DICOMDIR"
  mv "$work/$name/DATA"/* "$work/$name/" && rmdir "$work/$name/DATA"
}
one_file_set overlay_plane planes "$ct"
one_file_set rgb16 rgb16 "$(/usr/bin/python3 -c "from pydicom.data import get_testdata_file; print(get_testdata_file('SC_rgb_rle_16bit.dcm'))")"

# run_case NAME FOLDER PATIENT_LINES: the program in FOLDER, its screenshot as
# overlay_narrow_NAME.png, the dump checked (PATIENT_LINES: the top-left lines, | between them;
# "-": the picture only, no layout check).
run_case() {
  local name="$1" dir="$2" patient="$3" shot="$shots/overlay_narrow_$1.png"
  copy_vistrel "$out" "$dir" Vistrel.ini
  rm -f "$shot"
  cat >"$dir/inside.sh" <<INNER
set -eEuo pipefail
# A step that fails says which.
trap 'echo "inside.sh: line \$LINENO failed: \$BASH_COMMAND" >&2' ERR
cd "$dir"
source "$source_dir/tests/tools/screen.sh"
PIXTRANE_OVERLAY_DUMP="$dir/overlay.txt" QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$dir/log" 2>"$dir/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
about=\$(find_window "About Vistrel" "" "\$pid")
[ -n "\$about" ] || { echo "no start-up question"; exit 1; }
# Its report comes as it shows: the click then finds its buttons.
wait_for_line "^about: " "$dir/log" "\$pid" || { echo "the start-up question reported nothing"; exit 1; }
click_button AboutOk "$dir/log" || { echo "the start-up question reported no Ok"; exit 1; }
nav=\$(find_window "DICOMDIR Navigator" "" "\$pid" "^opening ended: 1;" "$dir/log")
if [ -n "\$nav" ]; then
  # Its Cancel where the navigator reports it as it shows (before it takes the keyboard). On a
  # narrowed screen the button may lie past the right edge: the navigator is moved left first,
  # and the button with it.
  wait_until has_focus "\$nav" || { echo "the navigator did not take the keyboard"; exit 1; }
  wait_for_line "^navigator: " "$dir/log" "\$pid" || { echo "the navigator reported nothing"; exit 1; }
  read -r cx cy cw ch <<<"\$(navigator_place "$dir/log" cancel)"
  [ -n "\$ch" ] || { echo "the navigator reported no Cancel"; exit 1; }
  read -r screen_w screen_h <<<"\$(xdotool getdisplaygeometry)"
  if [ \$((cx + cw)) -gt "\$screen_w" ]; then
    x0=\$(xdotool getwindowgeometry --shell "\$nav" | sed -n 's/^X=//p')
    y0=\$(xdotool getwindowgeometry --shell "\$nav" | sed -n 's/^Y=//p')
    dx=\$((screen_w - 20 - cx - cw))
    xdotool windowmove "\$nav" \$((x0 + dx)) "\$y0"
    moved() { [ "\$(xdotool getwindowgeometry --shell "\$nav" | sed -n 's/^X=//p')" = \$((x0 + dx)) ]; }
    wait_until moved || { echo "the navigator did not move"; exit 1; }
    cx=\$((cx + dx))
  fi
  xdotool mousemove \$((cx + cw / 2)) \$((cy + ch / 2)) click 1
fi
wait_for_line " ready: " "$dir/log" "\$pid" 600 || { echo "no stack window"; exit 1; }
wait_for_line "^at TL " "$dir/overlay.txt" "\$pid" 100 || { echo "no overlay drawn"; exit 1; }
shot_settled "$shot"
cp "$dir/overlay.txt" "$dir/overlay_at_shot.txt"
INNER
  # The studies panel fits the width of its boxes' tiles, which each file set's texts decide:
  # when the picture the program reports is not about 360 pixels wide, the screen is made as
  # much narrower or wider and the program shown again (the panel keeps its width).
  local rc picture screen=880 attempt
  for attempt in 1 2; do
    rc=0
    rm -f "$dir/overlay.txt" "$dir/overlay_at_shot.txt"
    screen_run ${screen}x720x24 bash "$dir/inside.sh" || rc=$?
    if [ "$rc" != 0 ]; then
      echo "FAIL $name: the program did not show the stack (exit $rc)"
      tail -n 30 "$dir/err" "$dir/log" 2>/dev/null
      return 1
    fi
    picture=$(grep " picture: " "$dir/log" | tail -n 1)
    echo "$name: on a screen $screen pixels wide: $picture"
    set -- $picture
    [ "$6" -ge 330 ] && [ "$6" -le 390 ] && break
    screen=$((screen + 360 - $6))
  done
  echo "$name: overlay dump"
  sed 's/^/  /' "$dir/overlay_at_shot.txt"
  # "stack P picture: x y width height", then the dump's drawn texts, checked.
  [ "$patient" = - ] && return 0
  set -- $picture
  /usr/bin/python3 - "$dir/overlay_at_shot.txt" "$6" "$7" "$patient" <<'CHECK'
import sys

dump, width, height, patient = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].split("|")
drawn, lines = [], {}
for line in open(dump, encoding="utf-8").read().splitlines():
    key, _, text = line.partition(": ")
    if key.startswith("at "):
        place, x, y, w, h = key[3:].split()
        drawn.append((place, int(x), int(y), int(w), int(h), text))
    else:
        lines.setdefault(key, []).append(text)
bad = []
if not 300 <= width <= 420:
    bad.append("the stack window's picture is %d pixels wide, not about 360" % width)
for i, (p, x, y, w, h, t) in enumerate(drawn):
    if x < 0 or y < 0 or x + w > width or y + h > height:
        bad.append("%r outside the picture of %d x %d" % (t, width, height))
    for q, x2, y2, w2, h2, t2 in drawn[i + 1:]:
        if x + w + 2 > x2 and x2 + w2 + 2 > x and y + h > y2 and y2 + h2 > y:
            bad.append("%r drawn over %r" % (t, t2))
if lines.get("TL") != patient:
    bad.append("the patient's lines %r, not %r" % (lines.get("TL"), patient))
shortened = [t for (_, _, _, _, _, t) in drawn if t.endswith("\u2026")]
if not shortened:
    bad.append("no text shortened in a narrow window")
for b in bad:
    print("FAIL", b)
print("%d texts drawn, shortened: %r" % (len(drawn), shortened))
sys.exit(1 if bad else 0)
CHECK
}

failures=0
mkdir -p "$work/sample"
cp -r "$out/SAMPLE" "$out/DICOMDIR" "$work/sample/"
run_case sample "$work/sample" "ASLDTIMONOtest|ID: crlab|DOB: 1969-01-01  Sex: M" || failures=$((failures + 1))
run_case long_texts "$work/long" \
  "Longfamilyname-Doublebarrel, Givenname Middlename|ID: ID0123456789ABCDEFGH|DOB: 1969-01-01  Sex: M" ||
  failures=$((failures + 1))
run_case overlay_plane "$work/overlay_plane" - || failures=$((failures + 1))
run_case rgb16 "$work/rgb16" - || failures=$((failures + 1))
[ "$failures" = 0 ] && echo "ok: screenshots $shots/overlay_narrow_sample.png, $shots/overlay_narrow_long_texts.png," \
  "$shots/overlay_narrow_overlay_plane.png, $shots/overlay_narrow_rgb16.png"
exit "$failures"
