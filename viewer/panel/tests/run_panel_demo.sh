#!/usr/bin/env bash
# Runs panel_demo under Xvfb (offscreen when there is none) on a real CT slice (the
# CT_small.dcm that pydicom ships), drags across the panel with xdotool while the VOI tool is
# on (panel_demo_drag.sh), and checks that the screenshot was written.
set -euo pipefail
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../../tests/tools/screen.sh"
mkdir -p "$(dirname "$out")"
rm -f "$out"
ct=$(/usr/bin/python3 -c "from pydicom.data import get_testdata_file; print(get_testdata_file('CT_small.dcm'))")
screen_lsan
screen_run_or_offscreen 1024x768x24 bash "$here/panel_demo_drag.sh" "$demo" "$out" "$ct"
test -s "$out"
