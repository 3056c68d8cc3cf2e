#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on the generated file set of the main-window tests (its
# first stack an MR volume of axial slices). The "3D" button opens the reconstruction on the
# coronal plane; clicks with the real mouse on the plane titles in the picture's overlay go to
# the axial, the sagittal and back to the coronal plane. After each, the engine's overlay dump
# (PIXTRANE_OVERLAY_DUMP) must show that plane's title in brackets, its patient directions on
# the edges, its position in mm, the slab and projection, window, zoom and the patient's lines.
# Screenshots: screenshots/mpr_planes_{coronal,axial,sagittal,back}.png. Fails without
# Xvfb, xdotool or ImageMagick.
#   mpr_planes_vistrel.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work"
/usr/bin/python3 "$source_dir/tests/tools/make_viewer_fileset.py" "$work/DATA" >/dev/null
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA/DICOMDIR" "$work/DICOMDIR"
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
rm -f "$shots"/mpr_planes_*.png
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
export PIXTRANE_OVERLAY_DUMP="$work/overlay.txt"
vistrel_start_up "$work/log" "$work/err" required
win=\$(find_window "^Vistrel")
mkdir -p "$work/steps"
shots="$shots" step_shots="$work/steps" log="$work/log" work="$work" dump="$work/overlay.txt" source_dir="$source_dir"
source "$source_dir/app/main/tests/main_window_steps.sh"
step_show_first_stack
source "$source_dir/engine/tests/mpr_planes_vistrel_steps.sh"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
if [ "$rc" = 0 ]; then grep -i "pixtrane" "$work/err" >&2 || true; else tail -n 60 "$work/err" >&2; fi
echo "exit code $rc"; tail -n 5 "$work/log"
[ "$rc" = 0 ]
