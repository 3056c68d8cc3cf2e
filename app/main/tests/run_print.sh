#!/usr/bin/env bash
# End to end under Xvfb: DICOM print in Vistrel.exe with the shipped Vistrel.ini ([DICOM PRINT]
# and [COMPOSER] with PrintManager.exe and QuillComposer.exe beside the program), in a session
# whose host (Fetchbay.dll over a store of one patient) holds a generated CT of 8 slices
# (make_ct_stack.py): DICOM print belongs to a session. With real input (xdotool):
# 1. the main window's print menu (the arrow of its "Dicom Print" button): Add Range > Mark First
#    on slice 1, two wheel steps to slice 3, Add Range > Add Range: the wizard shows the range
#    1 to 3, Next writes the composer's job (3 secondary captures that dciodvfy accepts, each
#    its slice the right way up, with their presentation states) and the composer comes up
#    showing the job's pages;
# 2. slices 2 and 3 marked through the stack's context menu (Lock & Mark > Mark), shown alone
#    (Select Marks), and the stack window's own "DP" button: its wizard continues by itself and
#    the print manager prints the view into a PDF with the picture, named by its patient,
#    study and image number (pdftotext), the picture with the overlay the screen shows (patient
#    directions, window, zoom; the page as PNG: screenshots/print_pdf_page.png);
# 3. the close button while the composer holds an unprinted page: the composer refuses, the
#    program asks (OK/Cancel); Cancel keeps both running, OK closes both.
# Menus are walked with the keyboard by the items the program reports ("menu NAME: ...");
# buttons are clicked where it reports them. Before step 1, the stack's tool bar after Z, W and M
# (screenshots/print_toolbar_zwm.png). Screenshots: screenshots/print_*.png. Fails
# without Xvfb, xdotool, import, dciodvfy or pdfinfo.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
for tool in dciodvfy pdfinfo pdftoppm pdfimages xmllint; do
  command -v $tool >/dev/null || { echo "no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$shots"
work=$(mktemp -d)
[ -n "${VISTREL_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Uidsmith.dll QuillComposer.exe PrintManager.exe Vistrel.ini Fetchbay.dll
# The host's store: one patient, the CT with its DICOMDIR, chosen at start down to its series.
session=4244
ct="$work/host/P1"
/usr/bin/python3 "$source_dir/app/main/tests/make_ct_stack.py" "$ct"
"$2" --build "$ct" >/dev/null
/usr/bin/python3 "$source_dir/tests/tools/one_patient_host.py" "$work/host" $session P1
printf '\n[HOST]\nStoreFolder=%s\n' "$work/host" >>"$work/Vistrel.ini"
# The print manager under a file name of this test's own: the program does not start one while
# any process of its file name runs, as another test's print manager may at the same time.
mv "$work/PrintManager.exe" "$work/PrintManagerOfPrintTest.exe"
sed -i 's|^PrintManager=.*|PrintManager=./PrintManagerOfPrintTest.exe|' "$work/Vistrel.ini"
grep -q '^PrintManager=./PrintManagerOfPrintTest.exe' "$work/Vistrel.ini" || { echo "no PrintManager= in the shipped Vistrel.ini"; exit 1; }
unset VISTREL_HOST_STORE
find "$shots" -maxdepth 1 -name 'print_*.png' -delete
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
# The composer this run started, by its program file.
composer_pid() { pids_of_program "$work/QuillComposer.exe"; }
trap 'kill -9 \$pid \$(composer_pid) 2>/dev/null || true' EXIT
fail() { echo "FAILED: \$*" >&2; exit 1; }
wait_log() {  # PATTERN [SECONDS]: SECONDS, of older callers, is not used (the outer limit is)
  wait_for_line "\$1" "$work/log" \$pid
}
# Waits for one more report line matching PATTERN than COUNT (what grep -c gave before the step).
#   wait_more PATTERN COUNT
wait_more() {
  local pattern="\$1" count="\$2"
  wait_until eval '[ "\$(grep -c "\$pattern" "$work/log" || true)" -gt "\$count" ]'
}
# The reported place of a button: x y w h.
place() { grep "^button \$1: " "$work/log" | tail -n 1 | cut -d' ' -f3-; }
# The open menu walked by its reported items (choose_menu_item of screen.sh).
choose() {  # MENU ITEM [SUB]
  choose_menu_item "$work/log" "\$@" || fail "the menu \$1 lacks what was asked"
}
open_print_menu() {
  local before=\$(grep -c "^menu print: " "$work/log" || true)
  set -- \$(place DicomPrint)
  [ \$# = 4 ] || fail "the program reported no print button"
  xdotool mousemove \$((\$1 + \$3 - 4)) \$((\$2 + \$4 / 2)) click 1   # its arrow
  # The report comes as the menu is about to show: keys go to it once its window is there.
  wait_more "^menu print: " "\$before" || fail "the print menu did not open"
  wait_until menu_shown || fail "the print menu is not on the screen"
}
# A point of the stack's picture, below its tool bar.
picture() { set -- \$(place DP); echo \$(( \$1 )) \$(( \$2 + 300 )); }
open_stack_menu() {
  local before=\$(grep -c "^menu stack: " "$work/log" || true)
  xdotool mousemove \$(picture) click 3
  wait_more "^menu stack: " "\$before" || fail "the stack's menu did not open"
  wait_until menu_shown || fail "the stack's menu is not on the screen"
}
wheel_to() {  # the image the stack shows after one wheel step (5 forward, 4 back)
  xdotool mousemove \$(picture) click \$1
  wait_log "image: \$2; track bar: \$2 of" 30 || fail "the wheel did not reach image \$2"
}
composer_jobs() { find "$work/ComposerJobs" -name '*.JOB' 2>/dev/null | wc -l; }

# A session asks nothing at start: the host's start selection shows the CT, and the composer
# starts in the background, its window off the screen until a job activates it: the stack
# window's buttons and its picture below take the clicks and wheel turns.
wait_log "ready: images 8" 90 || fail "the CT's stack is not ready"
wait_until eval '[ -n "\$(composer_pid)" ]' || fail "the session started no composer"
# Moved down out of the stack's way once it is up (there is no window manager to lower it).
move_composer() {
  xdotool windowmove "\$composer" 0 700
  composer_moved() { eval "\$(xdotool getwindowgeometry --shell "\$composer")"; [ "\$Y" -ge 700 ]; }
  wait_until composer_moved || fail "the composer did not move"
}
wait_log "^button DP: " 10 || fail "the stack window shows no DICOM print button"
shot_settled "$shots/print_start.png"
[ -z "\$(xdotool search --onlyvisible --name "Quill Composer" 2>/dev/null || true)" ] ||
  fail "the composer started in the background shows its window"
# The stack window's tool bar after Z, then W, then M: each pressed button shows its picture
# (screenshots/print_toolbar_zwm.png, the bar after each click one above the other); Z again
# gives the zoom tool back for the steps below.
set -- \$(place Z)
[ \$# = 4 ] || fail "the program reported no Z button"
read -r _ _ _ px _ pw _ <<<"\$(grep " picture: " "$work/log" | tail -n 1)"
bar="\${pw}x\$((\$4 + 8))+\${px}+\$((\$2 - 4))"
# A click on a tool's button, done once the program reports that its handler ran.
click_tool() {
  local clicks=\$(grep -c "^button \$1 clicked: " "$work/log" || true)
  click_button \$1 "$work/log" || fail "no button \$1"
  wait_more "^button \$1 clicked: " "\$clicks" || fail "the program did not take the click on \$1"
}
for b in Z W M; do
  click_tool \$b
  xdotool mousemove 5 5
  shot_settled "$work/toolbar_\$b.png" "\$bar"
  convert "$work/toolbar_\$b.png" -crop "\$bar" +repage "$work/toolbar_\$b.png"
  # The pressed button's face is not one flat colour: its picture is drawn.
  set -- \$(place \$b)
  face=\$(import -window root -crop "\$((\$3 - 4))x\$((\$4 - 4))+\$((\$1 + 2))+\$((\$2 + 2))" +repage \
    -format '%[fx:standard_deviation]' info:)
  echo "pressed \$b: deviation \$face"
  [ "\$(echo "\$face > 0.02" | bc)" = 1 ] || fail "the pressed button \$b is drawn blank"
done
convert "$work/toolbar_Z.png" "$work/toolbar_W.png" "$work/toolbar_M.png" -append +repage "$shots/print_toolbar_zwm.png"
click_tool Z

# 1. The range 1 to 3 to the composer through the main window's print menu.
open_print_menu
shot_settled "$shots/print_menu.png"
choose print "Add Range" "Mark First"
wheel_to 5 2
wheel_to 5 3
open_print_menu
choose print "Add Range" "Add Range"
wizard=\$(find_window "Print settings")
[ -n "\$wizard" ] || fail "no print wizard for the range"
wait_log "^button Next: " 10 || fail "the wizard reported no Next button"
shot_settled "$shots/print_range_wizard.png"
click_button Next "$work/log" || fail "no Next button"
started=\$(date +%s.%N)
composer=\$(find_window "Quill Composer")
[ -n "\$composer" ] || fail "the composer did not come up"
wait_until eval '[ "\$(composer_jobs)" -ge 1 ]' || true
[ "\$(composer_jobs)" = 1 ] || fail "not one composer job: \$(composer_jobs)"
echo "range of 3 to the composer: \$(echo "\$(date +%s.%N) - \$started" | bc) s from Next to its window and job"
# The composer shows the job's pages once it has read them: the picture once the screen is still.
shot_settled "$shots/print_composer.png"
cp -r "$work/ComposerJobs" "$work/composer_copy"
# The composer moved down out of the stack's way (there is no window manager to lower it).
move_composer

# 2. Slices 2 and 3 marked, shown alone, and the stack window's own button to the print manager.
open_stack_menu
shot_settled "$shots/print_stack_menu.png"
choose stack "Lock" "Mark"
wheel_to 4 2
open_stack_menu
choose stack "Lock" "Mark"
open_stack_menu
choose stack "Lock" "Select Marks"
wait_log "track bar: 1 of 2" 30 || fail "the two marked slices are not shown alone"
shot_settled "$shots/print_marked.png"
click_button DP "$work/log" || fail "no DP button"
started=\$(date +%s.%N)
wait_until eval 'ls "$work"/PrintedJobs/*.pdf >/dev/null 2>&1' || true
if ! ls "$work"/PrintedJobs/*.pdf >/dev/null 2>&1; then
  cat "$work/PrintJobs.log" >&2 || true
  ls -lR "$work/PrintJobs" >&2 || true
  for exe in /proc/[0-9]*/exe; do  # a print manager running elsewhere is not started again
    case "\$(readlink "\$exe" 2>/dev/null)" in *PrintManager*.exe) echo "running: \$(readlink "\$exe")" >&2 ;; esac
  done
  fail "the print manager wrote no PDF"
fi
echo "view to the print manager: \$(echo "\$(date +%s.%N) - \$started" | bc) s from the DP button to the PDF"
shot_settled "$shots/print_printed.png"

# 3. Close with the composer open: it holds an unprinted page and refuses; Cancel, then OK.
click_button X "$work/log" || fail "no button X"
question=\$(find_window "Warning")
[ -n "\$question" ] || fail "no question about the composer"
# The question holds the keyboard before a key goes to it.
wait_until has_focus "\$question" || fail "the question did not take the keyboard"
shot_settled "$shots/print_close_question.png"
xdotool key Escape
wait_until eval '! window_shown "\$question"' || fail "the question stayed after Escape"
# The program answers its File menu after the question: the Cancel has been carried out.
open_button_menu File file "$work/log" || fail "the File menu did not open after Cancel"
xdotool key Escape
wait_until eval '! menu_shown' || fail "the File menu did not close"
kill -0 \$pid 2>/dev/null || fail "Cancel ended the program"
[ -n "\$(find_window "Quill Composer")" ] || fail "Cancel closed the composer"
click_button X "$work/log" || fail "no button X"
question=\$(find_window "Warning")
[ -n "\$question" ] || fail "no question about the composer the second time"
wait_until has_focus "\$question" || fail "the question did not take the keyboard the second time"
xdotool key Return
wait_until process_ended \$pid || true
process_ended \$pid || fail "the program did not end"
wait_until eval '[ -z "\$(xdotool search --name "Quill Composer" 2>/dev/null || true)" ]' || true
[ -z "\$(xdotool search --name "Quill Composer" 2>/dev/null || true)" ] || fail "the composer did not close"
trap - EXIT
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -v XDG_RUNTIME "$work/err" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
[ "$rc" = 0 ]

# What the two jobs left: the composer's job of three secondary captures with presentation
# states, and the print manager's PDF with the picture.
echo "composer job:"; find "$work/composer_copy" | sort
job=$(find "$work/composer_copy" -name '*.JOB')
folder="${job%.JOB}"
[ "$(find "$folder" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9A-F]{8}' | wc -l)" = 3 ] ||
  { echo "not 3 pictures in the job"; exit 1; }
[ "$(grep -c '<File ' "$job")" = 3 ] || { echo "not 3 File lines:"; cat "$job"; exit 1; }
for f in "$folder"/[0-9A-F]*; do
  case "$f" in *.xml|*.svg) continue ;; esac
  dciodvfy -new "$f" 2>&1 | grep '^Error' && { echo "dciodvfy: $f"; exit 1; }
  xmllint --noout "$f.xml" || { echo "no presentation state beside $f"; exit 1; }
done
# Each picture is its slice the right way up: it matches the slice better than the slice
# upside down does.
/usr/bin/python3 - "$folder" "$work" <<'PY'
import sys
import numpy as np
import pydicom
folder, work = sys.argv[1:3]
for i in range(3):
    picture = pydicom.dcmread(f"{folder}/{i:08X}").pixel_array.astype(float)
    if picture.ndim == 3:
        picture = picture.mean(axis=2)
    slice_ = pydicom.dcmread(f"{work}/host/P1/CT{i + 1:04d}").pixel_array.astype(float)
    rows = (np.arange(slice_.shape[0]) * picture.shape[0] / slice_.shape[0]).astype(int)
    columns = (np.arange(slice_.shape[1]) * picture.shape[1] / slice_.shape[1]).astype(int)
    seen = picture[np.ix_(rows, columns)]
    upright = np.corrcoef(seen.ravel(), slice_.ravel())[0, 1]
    flipped = np.corrcoef(seen[::-1].ravel(), slice_.ravel())[0, 1]
    print(f"picture {i + 1}: {upright:.3f} upright, {flipped:.3f} upside down")
    assert upright > flipped, "the printed picture is upside down"
PY
pdf=$(ls "$work"/PrintedJobs/*.pdf | head -n 1)
pdfinfo "$pdf"
pdfimages -list "$pdf"
[ "$(pdfimages -list "$pdf" | tail -n +3 | wc -l)" -ge 1 ] || { echo "no picture in the PDF"; exit 1; }
# The printed page names the patient and the study as the CT's files do, and the picture's
# image number: that of the secondary capture made for the print, which is always 1.
text=$(pdftotext -layout "$pdf" - | tr -s ' \n' ' ')
echo "printed text: $text"
for wanted in "Keys, Kim" "ID: KEY40" "DOB: 1970-01-01" "Study date: 2026-01-10" "Harbour Clinic"; do
  grep -qF "$wanted" <<<"$text" || { echo "the printed page lacks \"$wanted\""; exit 1; }
done
grep -qE "Image 1( |$)" <<<"$text" || { echo "the printed page lacks the image number"; exit 1; }
pdftoppm -r 80 -png -f 1 -l 1 "$pdf" "$work/page"
cp "$(ls "$work"/page*.png | head -n 1)" "$shots/print_pdf_page.png"
echo "print steps passed"
