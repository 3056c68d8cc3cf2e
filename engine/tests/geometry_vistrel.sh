#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on two file sets made by make_geometry.py.
#   - an enhanced MR whose spacing, plane, thickness and window stand only in its functional
#     groups: the overlay shows the coronal markers, Loc/Th and the frame's window W 1000 C 500,
#     and a distance drawn with the context menu's Tools > Measurement along the bar (40 columns
#     of 2 mm) reads in mm (screenshots/geometry_enhanced_mr.png);
#   - an image of 0.5 x 0.25 mm pixels with a 10 x 10 mm square: the square is drawn as many
#     screen pixels wide as tall (screenshots/geometry_non_square.png);
#   - an ultrasound image without Pixel Spacing whose Sequence of Ultrasound Regions gives a
#     region of 0.02 cm pixels: a distance drawn along its bar of 200 columns reads about 40 mm
#     (screenshots/geometry_ultrasound_mm.png).
# The engine's overlay dump (PIXTRANE_OVERLAY_DUMP) gives the texts. Fails without Xvfb, xdotool
# or ImageMagick.
#   geometry_vistrel.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
dicom_dump="$2"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
mkdir -p "$shots"
work=$(mktemp -d)
[ -n "${VISTREL_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
screen_lsan
/usr/bin/python3 "$source_dir/engine/tests/make_geometry.py" "$work/made"

# make_set NAME FILE: a file set in $work/NAME holding FILE.
make_set() {
  mkdir -p "$work/$1/DATA/IMG"
  cp "$2" "$work/$1/DATA/IMG/IM0001"
  "$dicom_dump" --build "$work/$1/DATA" >/dev/null
  mv "$work/$1/DATA"/* "$work/$1/" && rmdir "$work/$1/DATA"
  copy_vistrel "$out" "$work/$1" Vistrel.ini
}
# The ultrasound: 320 x 240, one region of cm over the whole picture (0.02 cm a pixel step both
# ways), a bright bar along row 120 from column 60 to 259.
/usr/bin/python3 - "$work/made/us.dcm" <<'PY'
import sys

import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

ds = Dataset()
ds.file_meta = FileMetaDataset()
ds.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.6.1"
ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds.SOPClassUID, ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPClassUID, ds.file_meta.MediaStorageSOPInstanceUID
ds.PatientName, ds.PatientID, ds.Modality = "Sound^Ultra", "US1", "US"
ds.StudyInstanceUID, ds.SeriesInstanceUID = generate_uid(), generate_uid()
ds.StudyDate, ds.SeriesNumber, ds.InstanceNumber = "20260101", 1, 1
ds.Rows, ds.Columns = 240, 320
ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 8, 8, 7, 0
y, x = np.mgrid[0:240, 0:320]
a = (40 + (x * 3 + y * 5) % 60).astype(np.uint8)
a[118:123, 60:260] = 250
ds.PixelData = a.tobytes()
region = Dataset()
region.RegionSpatialFormat, region.RegionDataType, region.RegionFlags = 1, 1, 0
region.RegionLocationMinX0, region.RegionLocationMinY0 = 0, 0
region.RegionLocationMaxX1, region.RegionLocationMaxY1 = 319, 239
region.PhysicalUnitsXDirection = region.PhysicalUnitsYDirection = 3
region.PhysicalDeltaX = region.PhysicalDeltaY = 0.02
ds.SequenceOfUltrasoundRegions = [region]
ds.is_little_endian, ds.is_implicit_VR = True, False
ds.save_as(sys.argv[1], write_like_original=False)
PY
make_set enhanced "$work/made/enhanced/mr.dcm"
make_set square "$work/made/aspect/square.dcm"
make_set ultrasound "$work/made/us.dcm"
rm -f "$shots"/geometry_*.png

# run_case NAME STEPS: the program in $work/NAME; STEPS runs inside once its stack is ready,
# with $at the middle of the picture and $picture its "x y width height".
run_case() {
  local name="$1" dir="$work/$1"
  cat >"$dir/inside.sh" <<INNER
set -euo pipefail
cd "$dir"
source "$source_dir/tests/tools/screen.sh"
export PIXTRANE_OVERLAY_DUMP="$dir/overlay.txt"
shots="$shots"
fail() { echo "FAILED $name: \$*" >&2; import -window root "$shots/geometry_${name}_failure.png" || true; exit 1; }
wait_dump() {  # PATTERN [SECONDS]: SECONDS, of older callers, is not used (the outer limit is)
  wait_until grep -q "\$1" "$dir/overlay.txt" 2>/dev/null
}
vistrel_start_up "$dir/log" "$dir/err" optional
pid=\$vistrel_pid
wait_for_line " ready: " "$dir/log" "\$pid" || fail "no stack window"
wait_dump "^at TL " 60 || fail "no overlay drawn"
stack=\$(grep " ready: " "$dir/log" | tail -n 1 | cut -d' ' -f2)
picture=\$(grep "^stack \$stack picture: " "$dir/log" | tail -n 1 | cut -d' ' -f4-)
set -- \$picture
at="\$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))"
source "$dir/steps.sh"
INNER
  local rc=0
  screen_run 1024x768x24 bash "$dir/inside.sh" || rc=$?
  if [ "$rc" != 0 ]; then
    tail -n 30 "$dir/err" "$dir/log" 2>/dev/null
    return 1
  fi
  grep -i "sanitizer" "$dir/err" >&2 && return 1
  echo "$name: overlay"
  grep -v "^at " "$dir/overlay.txt" | sed 's/^/  /'
}

cat >"$work/enhanced/steps.sh" <<'STEPS'
grep -q "^L: R$" overlay.txt && grep -q "^T: H$" overlay.txt && grep -q "^R: L$" overlay.txt &&
  grep -q "^B: F$" overlay.txt || fail "not the coronal markers: $(grep '^[LTRB]: ' overlay.txt | tr '\n' ' ')"
grep -q "^BL: Loc: 0.00 mm  Th: 3 mm$" overlay.txt || fail "no Loc/Th: $(grep '^BL: ' overlay.txt | tr '\n' ' ')"
grep -q "^BR: W: 1000 C: 500$" overlay.txt || fail "not the frame's window: $(grep '^BR: ' overlay.txt | tr '\n' ' ')"
# The bar: columns 12 to 52 of row 24 of the 64 x 48 frame, fitted in the picture.
set -- $picture
read -r ax ay bx by < <(/usr/bin/python3 -c "
x, y, w, h = $1, $2, $3, $4
z = min(w / 64, h / 48)
cx, cy = x + w / 2, y + h / 2
print(round(cx + (12 - 32) * z), round(cy + 0.5 * z), round(cx + (52 - 32) * z), round(cy + 0.5 * z))")
xdotool mousemove $at click 1
open_context_menu $at stack log || fail "the context menu did not open"
# The tool is the engine's before the drag: both go to it in turn.
choose_menu_item log stack "Tools" "Measurement" || fail "no Tools > Measurement"
measured=$(lines_of "^stack $stack measurement: selected" log)
xdotool mousemove $ax $ay
# The hand rests before it presses, as a drag starts.
sleep 0.3
drag_by $ax $ay $((bx - ax)) 0 1
# The distance drawn to its end is selected.
wait_lines_above "$measured" "^stack $stack measurement: selected" log || fail "no distance drawn"
shot_settled "$shots/geometry_enhanced_mr.png"
STEPS

cat >"$work/square/steps.sh" <<'STEPS'
shot_settled "$shots/geometry_non_square.png"
STEPS

cat >"$work/ultrasound/steps.sh" <<'STEPS'
# The bar: columns 60 to 260 of row 120 of the 320 x 240 picture, fitted.
set -- $picture
read -r ax ay bx by < <(/usr/bin/python3 -c "
x, y, w, h = $1, $2, $3, $4
z = min(w / 320, h / 240)
cx, cy = x + w / 2, y + h / 2
print(round(cx + (60 - 160) * z), round(cy + 0.5 * z), round(cx + (260 - 160) * z), round(cy + 0.5 * z))")
xdotool mousemove $at click 1
open_context_menu $at stack log || fail "the context menu did not open"
choose_menu_item log stack "Tools" "Measurement" || fail "no Tools > Measurement"
measured=$(lines_of "^stack $stack measurement: selected" log)
xdotool mousemove $ax $ay
sleep 0.3
drag_by $ax $ay $((bx - ax)) 0 1
wait_lines_above "$measured" "^stack $stack measurement: selected" log || fail "no distance drawn"
shot_settled "$shots/geometry_ultrasound_mm.png"
STEPS

failures=0
run_case enhanced || failures=$((failures + 1))
run_case square || failures=$((failures + 1))
run_case ultrasound || failures=$((failures + 1))
[ "$failures" = 0 ] || exit 1

# The square: the white run through the middle of the picture, across and down.
picture=$(grep "^stack .* picture: " "$work/square/log" | tail -n 1 | cut -d' ' -f4-)
/usr/bin/python3 - "$shots/geometry_non_square.png" $picture <<'PY'
import subprocess
import sys

import numpy as np

path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
parts = ppm.split(maxsplit=4)
W, H = int(parts[1]), int(parts[2])
img = np.frombuffer(parts[4][: W * H * 3], dtype=np.uint8).reshape(H, W, 3).astype(int)
white = (img.min(axis=2) >= 250)
cx, cy = x + w // 2, y + h // 2
def run(line, at):
    a = at
    while a > 0 and line[a - 1]:
        a -= 1
    b = at
    while b + 1 < len(line) and line[b + 1]:
        b += 1
    return b - a + 1 if line[at] else 0
across, down = run(white[cy], cx), run(white[:, cx], cy)
print("the square is drawn %d pixels wide and %d tall (picture %d x %d)" % (across, down, w, h))
sys.exit(0 if across > 20 and abs(across - down) <= 2 else 1)
PY
echo "ok: screenshots $shots/geometry_enhanced_mr.png, $shots/geometry_non_square.png, $shots/geometry_ultrasound_mm.png"
