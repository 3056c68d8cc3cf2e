#!/usr/bin/env bash
# Pictures of the reconstruction-series dialog and the export forms with the English module
# and the dialog test module, at GUI scale 1.0 and 1.5: the real widgets shown on a virtual
# screen (Xvfb), or rendered offscreen where there is none.
set -euo pipefail
source "$(dirname "$0")/../../tests/tools/screen.sh"
screen_lsan
demo="$1"
folder="$2"
mkdir -p "$folder"
for module in English DialogTest; do
  for scale in 1.0 1.5; do
    tag="${module,,}_${scale/./_}"
    rm -f "$folder"/*_"$tag".png
    screen_run_or_offscreen 1600x1200x24 timeout "$VISTREL_WAIT_LIMIT" "$demo" "Lingopack_${module}.dll" "$scale" "$folder" "$tag"
    for dialog in mpr_dialog export_image export_image_auto export_avi export_avi_auto; do
      test -s "$folder/${dialog}_${tag}.png"
    done
  done
done
