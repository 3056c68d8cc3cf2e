#!/usr/bin/env bash
# End to end under Xvfb: the file set's own settings, "ORNDicomFileSet.ini" beside the
# program, are read at start-up. The program's own file set holds one study of an MR series
# (number 1, 2 images) and a CT series (number 2, 3 images). Without the settings file the
# series keep their order by number and the study box's first tile (clicked: the program
# reports its texts) is the MR's, SE 1; with [SERIES] GroupingByModalityType=1 the opening
# orders the study's series by modality first and the first tile is the CT's, SE 2; with a
# FIFO at the settings file's name the program starts as without one. Screenshots:
# screenshots/file_set_settings_{none,modality,fifo}.png. Fails without Xvfb, xdotool or import.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool, which builds the program's own file set
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
mkdir -p "$shots"
rm -f "$shots"/file_set_settings_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work"
/usr/bin/python3 - "$work/DATA" <<'PY'
import os, sys
import numpy as np
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

root, base = sys.argv[1], "1.2.826.0.1.3680043.9.7778.88"
for number, modality, images, sop in ((1, "MR", 2, "1.2.840.10008.5.1.4.1.1.4"),
                                      (2, "CT", 3, "1.2.840.10008.5.1.4.1.1.2")):
    folder = os.path.join(root, modality)
    os.makedirs(folder, exist_ok=True)
    for k in range(images):
        uid = "%s.%d.%d" % (base, number, k + 1)
        meta = FileMetaDataset()
        meta.MediaStorageSOPClassUID = sop
        meta.MediaStorageSOPInstanceUID = uid
        meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds = Dataset()
        ds.file_meta = meta
        ds.is_little_endian, ds.is_implicit_VR = True, False
        ds.SOPClassUID, ds.SOPInstanceUID = sop, uid
        ds.PatientName, ds.PatientID = "Settings^Test", "FS88"
        ds.StudyInstanceUID, ds.StudyDate, ds.StudyTime = base + ".1", "20260101", "120000"
        ds.SeriesInstanceUID, ds.SeriesNumber = "%s.9.%d" % (base, number), number
        ds.SeriesDate, ds.SeriesTime = "20260101", "120000"
        ds.Modality, ds.InstanceNumber = modality, k + 1
        ds.ImagePositionPatient = [0, 0, 5.0 * k]
        ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        ds.PixelSpacing = [1, 1]
        ds.FrameOfReferenceUID = base + ".8"
        ds.Rows = ds.Columns = 64
        ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, "MONOCHROME2"
        ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 12, 11, 0
        y, x = np.mgrid[0:64, 0:64]
        ds.PixelData = ((x * 40 + y * 20 + k * 300 + number * 900) % 4000).astype("<u2").tobytes()
        ds.save_as(os.path.join(folder, "IM%04d" % (k + 1)), write_like_original=False)
PY
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
screen_lsan

# One start of the program: the series number of the study box's first tile, clicked once its
# box is open, into result_LABEL.
cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
label="\$1"
log="$work/log_\$label"
source "$source_dir/tests/tools/screen.sh"
vistrel_start_up "\$log" "$work/err_\$label" none
wait_until eval '[ -n "\$(first_tile_place "\$log" open)" ]' || { echo "no open study box with tiles" >&2; exit 1; }
set -- \$(first_tile_place "\$log" open)
xdotool mousemove \$((\$1 + \$3 / 2)) \$((\$2 + \$4 / 2)) click 1
wait_for_line "^tile texts: " "\$log" "\$vistrel_pid" || { echo "the click selected no tile" >&2; exit 1; }
shot_settled "$shots/file_set_settings_\$label.png" || true
grep -m 1 "^tile texts: " "\$log" | sed 's/^tile texts: \([^;]*\);.*/\1/' >"$work/result_\$label"
INNER

failures=0
run() {  # LABEL EXPECTED-SERIES-NUMBER
  local rc=0
  screen_run 1280x1024x24 bash "$work/inside.sh" "$1" || rc=$?
  local first
  first=$(cat "$work/result_$1" 2>/dev/null || true)
  if [ "$rc" != 0 ] || [ "$(echo "$first" | tr -cd 0-9)" != "$2" ]; then
    echo "FAILED $1: exit $rc, the first tile is '$first', expected series $2"
    grep -hv XDG_RUNTIME "$work/err_$1" >&2 || true
    failures=$((failures + 1))
  else
    echo "ok   $1: the first tile is $first"
  fi
}
run none 1
printf '[SERIES]\nGroupingByModalityType=1\n' >"$work/ORNDicomFileSet.ini"
run modality 2
rm "$work/ORNDicomFileSet.ini"
mkfifo "$work/ORNDicomFileSet.ini"
run fifo 1
[ "$failures" = 0 ]
