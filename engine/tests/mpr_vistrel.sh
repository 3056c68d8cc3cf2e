#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on the generated file set of the main-window tests, whose
# stack shown first is an MR volume of 20 axial slices of 256 x 256. The stack window's MPR button (shown because the engine reports a
# volume) is pressed with the real mouse: the engine draws the reconstruction across the stack;
# the context menu's MIP item and the thickness drag make a maximum-intensity slab; the button
# again brings the stack back. Screenshots: screenshots/mpr_*.png. Fails without Xvfb,
# xdotool, import or convert.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool; $3: "explore" only shows the stack
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert compare
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work"
/usr/bin/python3 "$source_dir/tests/tools/make_viewer_fileset.py" "$work/DATA" >/dev/null
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA/DICOMDIR" "$work/DICOMDIR"
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
# Its own pictures only: the series run saves mpr_series_*.png beside them.
rm -f "$shots"/mpr_{stack,entered,slab,oblique,moved,left}.png
screen_lsan
mode=${3:-run}

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
# The engine's overlay dump: each picture it draws replaces it.
export PIXTRANE_OVERLAY_DUMP="$work/overlay.txt"
vistrel_start_up "$work/log" "$work/err" required
win=\$(find_window "^Vistrel")
mkdir -p "$work/steps"
shots="$shots" step_shots="$work/steps" log="$work/log" work="$work" dump="$work/overlay.txt"
source "$source_dir/app/main/tests/main_window_steps.sh"
step_show_first_stack
shot_settled "$shots/mpr_stack.png"
[ "$mode" = explore ] && exit 0
source "$source_dir/engine/tests/mpr_vistrel_steps.sh"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
if [ "$rc" = 0 ]; then grep -i "pixtrane" "$work/err" >&2 || true; else tail -n 60 "$work/err" >&2; fi
echo "exit code $rc"; tail -n 5 "$work/log"
[ "$rc" = 0 ]
