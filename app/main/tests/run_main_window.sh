#!/usr/bin/env bash
# End to end under Xvfb: a copy of Vistrel.exe in a folder of its own beside a generated
# DICOMDIR of 2 patients made by make_viewer_fileset.py (with what it needs: resources, the
# language module, the dictionary, the engine and the codecs). The test answers the start-up
# question and the patient navigator with real input (xdotool), waits for the study boxes,
# checks the caption and the studies title in the program's own report line and, from the
# window's pixels, that the first study's stack fills the client area without a click and that
# the study boxes show their tiles; then the stack windows' steps of main_window_steps.sh: a tile
# opens its stack's picture, the wheel steps it with the track bar, a W/L drag changes the
# window, the matrix chooser makes a 2 x 2 matrix that a second stack joins (its tool bar after Z, W and M
# in main_window_second_toolbar_zwm.png, each pressed button drawn), and a cell is
# maximized and restored. Screenshots of each step go to screenshots/main_window*.png. Fails
# without Xvfb, xdotool or import.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert compare
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work"
# The language module dresses the windows from its pages, as the shipped settings have it.
printf '[GUI]\nTextDLL=Lingopack_English.dll\nImagesDLL=Lingopack_English.dll\nLanguageSelection=0\n' >"$work/Vistrel.ini"
/usr/bin/python3 "$source_dir/tests/tools/make_viewer_fileset.py" "$work/DATA" >/dev/null
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA/DICOMDIR" "$work/DICOMDIR"
# The DICOMDIR names its files relative to its own folder.
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
shot="$shots/main_window.png"
shot_tiles="$shots/main_window_tiles.png"
shot_open="$shots/main_window_stack.png"
shot_wheel="$shots/main_window_wheel.png"
# Only this test's pictures: the look screenshots (main_window_look.png) share the prefix.
find "$shots" -maxdepth 1 -name 'main_window*.png' ! -name 'main_window_look.png' -delete
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
# Yes to the start-up question; three patients: the navigator opens on patient 1, Ok keeps it.
vistrel_start_up "$work/log" "$work/err" required
# The first study's stack comes after the boxes; its engine may take a while on a busy machine.
# The picture kept is the settled screen once the stack's picture is lit.
first_stack_lit() {
  import -window root "$shot"
  lit=\$(convert "$shot" -crop 700x750+540+130 +repage -threshold 10% -format '%[fx:mean]' info:)
  awk -v a="\$lit" 'BEGIN { exit !(a > 0.05) }'
}
wait_until first_stack_lit || true
shot_settled "$shot"
win=\$(find_window "^Vistrel")
eval \$(xdotool getwindowgeometry --shell "\$win")
echo "main window \$X \$Y \$WIDTH \$HEIGHT" >"$work/geometry"
# The stack windows' steps, each with its screenshots and checks.
shots="$shots" log="$work/log" work="$work"
source "$source_dir/app/main/tests/main_window_steps.sh"
step_show_first_stack
step_wheel_track_bar
step_window_level
step_tag_viewer
step_matrix_2x2
step_second_window_tools
step_maximize_restore
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
cat "$work/err" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
[ "$rc" = 0 ]
# The start-up question, asked in stand-alone mode only.
grep -q "^about: " "$work/log"
grep -q "^window: Vistrel; Studies: 2; boxes complete: 2" "$work/log"
test -s "$shot"
echo "screenshot: $shot"

# What the window shows, read from its pixels (regions of the 1280 x 1024 screen).
region() { convert "$1" -crop "$2" +repage -format "$3" info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The white title strip of the first study box at the top of the grey studies panel: its top
# rows, above the title's text, over the width of the narrowest panel (fitted to the boxes).
boxes=$(region "$shot" 100x4+10+103 '%[fx:mean]')
above "$boxes" 0.8 || { echo "no study boxes in $shot (mean $boxes)"; exit 1; }
# The opened box shows its tile's icon (a picture, not the plain panel).
icon=$(region "$shots/main_window_tiles.png" 100x90+50+150 '%[fx:standard_deviation]')
above "$icon" 0.15 || { echo "no tile icon in main_window_tiles.png (deviation $icon)"; exit 1; }
# Opening the file set shows the first study's stack in the client area by itself.
check_first_study_shown() {
  local first
  first=$(convert "$shot" -crop 700x750+540+130 +repage -threshold 10% -format '%[fx:mean]' info:)
  above "$first" 0.05 || { echo "the first study's stack is not shown after opening (lit $first)"; exit 1; }
  echo "first study shown: lit $first"
}
check_first_study_shown
lit=$(convert "$shot_open" -crop 700x750+540+130 +repage -threshold 10% -format '%[fx:mean]' info:)
above "$lit" 0.05 || { echo "no stack picture after the click (lit $lit)"; exit 1; }
convert "$shot_open" -crop 700x750+540+130 +repage "$work/a.png"
convert "$shot_wheel" -crop 700x750+540+130 +repage "$work/b.png"
changed=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
above "${changed%% *}" 1000 || { echo "the wheel step did not change the picture ($changed pixels)"; exit 1; }
echo "boxes $boxes, icon $icon, picture lit $lit, wheel changed $changed pixels"

