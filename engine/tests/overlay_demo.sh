#!/usr/bin/env bash
# Runs overlay_demo under Xvfb on a real CT slice and a real brain MR (the sample's, else the
# files pydicom and dicom3tools ship): each with the information overlay; saves the screenshot.
set -euo pipefail
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tests/tools/screen.sh"
ct="SAMPLE/CT1/CT/IM0001"
mr="SAMPLE/BRAIN/MR/IM0001"
[ -f "$ct" ] || ct=$(/usr/bin/python3 -c "from pydicom.data import get_testdata_file; print(get_testdata_file('CT_small.dcm'))")
[ -f "$mr" ] || mr=/usr/share/doc/dicom3tools/examples/0051.dcm
mkdir -p "$(dirname "$out")"
rm -f "$out"
screen_lsan
screen_run 1100x600x24 env QT_QPA_PLATFORM=xcb "$demo" "$out" "$ct" "$mr"
test -s "$out"
