#!/usr/bin/env bash
# Pictures of the reconstruction-series dialog and the export forms with the English module
# and the dialog test module, at GUI scale 1.0 and 1.5 (offscreen rendering of the widgets).
set -euo pipefail
demo="$1"
folder="$2"
mkdir -p "$folder"
for module in English DialogTest; do
  for scale in 1.0 1.5; do
    tag="${module,,}_${scale/./_}"
    QT_QPA_PLATFORM=offscreen timeout 120 "$demo" "Lingopack_${module}.dll" "$scale" "$folder" "$tag"
    for dialog in mpr_dialog export_image export_image_auto export_avi export_avi_auto; do
      test -s "$folder/${dialog}_${tag}.png"
    done
  done
done
