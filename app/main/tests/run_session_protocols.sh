#!/usr/bin/env bash
# End to end under Xvfb: a session whose host names its files by IDs without an extension (IM0001),
# with the real hanging-protocol engine (Hangwright.dll, the shipped HangingProtocol.xml and
# Vistrel.ini beside the program) and the host stand-in Fetchbay.dll over a store of one patient:
# a current CT (2024) and a prior CT (2022, a white marker in its pictures) under one Patient ID,
# whose files disagree on the patient (F 1960 and M 1970). With real input (xdotool):
# - the start lays out current and prior, linked, from files the host serves (ReadFileRange of
#   the IDs in the host's request log); the message line says, once, that the images of
#   the Patient ID name two people;
# - with the prior's window active, a wheel over the current's window steps both windows;
# - F11 and F12 step the protocols: the stacks they keep stay at the image they were read at;
# - a key image marked on the study whose files disagree with the patient record names the
#   patient of its own image (the transient file and the one the saver stored, read by pydicom;
#   dciodvfy accepts the stored one), in the series its tile numbers;
# - the series tiles; both tool bars scrolled by their arrows; the current's window in its MPR,
#   its magnifier still offered (button and menu);
# - a second run with one of the prior's files gone from the host: a box names it, and the
#   protocol ends without waiting for the stack that cannot be shown.
# Screenshots: screenshots/session_hp_*.png. Fails without Xvfb, xdotool or import.
#   run_session_protocols.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
dump=$2
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
command -v dciodvfy >/dev/null || { echo "no dciodvfy (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$shots"
rm -f "$shots"/session_hp_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Vistrel.ini Hangwright.dll Hangscribe.dll HangingProtocol.xml VOIPresets.ini \
  PaletteColorPresets.ini Fetchbay.dll Markstow.exe Uidsmith.dll || true
for f in Vistrel.exe Hangwright.dll HangingProtocol.xml Vistrel.ini Fetchbay.dll Markstow.exe; do
  [ -e "$work/$f" ] || { echo "missing $f in $out"; exit 1; }
done

# The host's store: the patient's two studies, every file named IMnnnn (an ID without an
# extension: a name with one is a path on the program's disk), with their DICOMDIR;
# the start selection is the current study's series.
session=4250
patient="$work/host/P1"
/usr/bin/python3 "$source_dir/app/main/tests/make_hp_fileset.py" "$work/made" 1 >/dev/null
/usr/bin/python3 - "$work/made" <<'PY'
import glob, os, sys
import pydicom
# One Patient ID, two persons: the current study's files F 1960, the prior's M 1970.
for path in glob.glob(os.path.join(sys.argv[1], "**", "IM*"), recursive=True):
    ds = pydicom.dcmread(path)
    current = ds.StudyDate == "20240502"
    ds.PatientSex = "F" if current else "M"
    ds.PatientBirthDate = "19600101" if current else "19700101"
    ds.save_as(path, write_like_original=True)
PY
mkdir -p "$work/host"
mv "$work/made" "$patient"
"$dump" --build "$patient" >/dev/null
/usr/bin/python3 "$source_dir/tests/tools/one_patient_host.py" "$work/host" $session P1
mkdir -p "$work/keytemp"
printf '\n[HOST]\nStoreFolder=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' "$work/host" "$work/keytemp" >>"$work/Vistrel.ini"
printf '[HOST]\nStoreFolder=%s\n' "$work/host" >"$work/Markstow.ini"
unset VISTREL_HOST_STORE
# The study whose files disagree with the patient record the DICOMDIR holds (one record for the
# Patient ID): its window, left (current) or right (prior), gets the key image.
read -r side sex birth <<<"$(/usr/bin/python3 - "$patient" <<'PY'
import glob, os, sys
import pydicom
folder = sys.argv[1]
records = pydicom.dcmread(os.path.join(folder, "DICOMDIR")).DirectoryRecordSequence
patients = [r for r in records if r.DirectoryRecordType == "PATIENT"]
assert len(patients) == 1, "not one patient record"
for study, side in (("ST1", "left"), ("ST2", "right")):
    ds = pydicom.dcmread(sorted(glob.glob(os.path.join(folder, "HP0001", study, "SE1", "IM*")))[0])
    if ds.PatientSex != patients[0].PatientSex:
        print(side, ds.PatientSex, ds.PatientBirthDate)
        break
else:
    raise SystemExit("no study disagrees with the patient record")
PY
)"
echo "the patient record disagrees with the $side study's files ($sex $birth)"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
log="$work/log"
fail() { echo "FAILED: \$*"; import -window root "$shots/session_hp_failure.png" || true; exit 1; }
count() { grep -c "\$1" "\$log" || true; }
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe Markstow.exe; do pids_of_program "$work/\$exe"; done
}
trap 'kill -9 \$(programs_left) 2>/dev/null || true' EXIT
# A request is done when every protocol asked for is answered.
settled() {  # the applies counted before
  [ "\$(count '^hp applied:')" -gt "\$1" ] && [ "\$(count '^hp applied:')" = "\$(count '^hp apply:')" ]
}
# Every stack window made or re-initialised since the last request has reported ready.
windows_ready() {
  awk '/^hp apply:/ { delete made } /^stack .* made;/ { made[\$2] = 1 } / ready: / { delete made[\$2] }
       END { for (w in made) exit 1 }' "\$log"
}
# The stack windows by their pictures' places: left and right.
window_at() {  # left|right
  grep " picture: " "\$log" | awk '{ x[\$2] = \$4 } END { for (w in x) print x[w], w }' | sort -n |
    { if [ "\$1" = left ]; then head -n 1; else tail -n 1; fi; } | cut -d' ' -f2
}
picture_middle() {  # window
  set -- \$(grep "^stack \$1 picture: " "\$log" | tail -n 1 | cut -d' ' -f4-)
  echo \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))
}
picture_left() {  # window
  grep "^stack \$1 picture: " "\$log" | tail -n 1 | cut -d' ' -f4
}
image_of() {  # window: the image it reported last
  grep "^stack \$1 image: " "\$log" | tail -n 1 | sed -n 's/.* image: \([0-9]*\);.*/\1/p'
}
lit() { convert "\$1" -crop "\$2" +repage -threshold 10% -format '%[fx:mean]' info:; }
above() { awk -v a="\$1" -v b="\$2" 'BEGIN { exit !(a > b) }'; }
# A window's picture (x y w h) as reported last.
picture_of() {  # window
  grep "^stack \$1 picture: " "\$log" | tail -n 1 | cut -d' ' -f4-
}
# The middle of a picture (x y w h) as a crop.
middle() {
  [ \$# = 4 ] || { echo 1x1+0+0; return; }
  echo "\$((\$3 * 4 / 5))x\$((\$4 * 7 / 10))+\$((\$1 + \$3 / 10))+\$((\$2 + \$4 * 3 / 20))"
}
# Where the prior's marker lies in a picture (x y w h): the upper left corner of the square
# image fitted into it, from a twentieth to a quarter of its side.
corner() {
  [ \$# = 4 ] || { echo 1x1+0+0; return; }
  local s=\$((\$3 < \$4 ? \$3 : \$4))
  echo "\$((s / 5))x\$((s / 5))+\$((\$1 + (\$3 - s) / 2 + s / 20))+\$((\$2 + (\$4 - s) / 2 + s / 20))"
}
# The prior's marker shows in the right window's picture, not in the left one's.
prior_right() {
  local l r
  l=\$(convert "\$1" -crop "\$(corner \$(picture_of \$(window_at left)))" +repage -threshold 90% -format '%[fx:mean]' info:)
  r=\$(convert "\$1" -crop "\$(corner \$(picture_of \$(window_at right)))" +repage -threshold 90% -format '%[fx:mean]' info:)
  above "\$r" 0.15 && ! above "\$l" 0.02
}
side_by_side() {
  above "\$(lit "\$1" "\$(middle \$(picture_of \$(window_at left)))")" 0.05 &&
    above "\$(lit "\$1" "\$(middle \$(picture_of \$(window_at right)))")" 0.05 && prior_right "\$1"
}
shot_shows() { import -window root "\$1" && "\$2" "\$1" >/dev/null; }
shot_until() { wait_until shot_shows "\$1" "\$2" || true; }

QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"\$log" 2>"$work/err" &
pid=\$!
# The session's start lays the patient out by the first protocol of the current study.
wait_until eval '[ "\$(count "^hp applied:")" -ge 1 ] && [ "\$(count "^hp applied:")" = "\$(count "^hp apply:")" ]' ||
  fail "the start's protocol did not end"
grep "^hp applied:" "\$log" | head -n 1 | grep -q "^hp applied: yes" || fail "the start's protocol was not applied"
wait_until eval '[ "\$(count " ready: images 12;")" -ge 2 ]' || fail "current and prior did not both get ready"
grep -q "^ReadFileRange HP0001.ST1.SE1.IM0001 " "$work/host/requests.log" || fail "the host was not asked for its files"
# The two studies' images name two people under one Patient ID: the message line says so.
told='message line: The images of Patient ID "HP0001" disagree on the patient'"'"'s name, sex or birth date: they may belong to different patients.;'
wait_until eval '[ "\$(count "^\$told")" -ge 1 ]' || fail "the message line did not tell of the two patients"
left=\$(window_at left)
right=\$(window_at right)
[ -n "\$left" ] && [ "\$left" != "\$right" ] || fail "not two stack windows"
grep -c "^hp command: LinkStack .*: yes" "\$log" | grep -qx 2 || fail "the protocol did not link both windows"
shot_until "$shots/session_hp_start.png" side_by_side
side_by_side "$shots/session_hp_start.png" || fail "current and prior are not side by side (prior right)"

# The prior's window made active by a click (the current's first: a click on the window that
# is active already selects nothing anew); then three wheel steps over the current's window,
# which is not active: both windows step.
activate() {  # window
  local before=\$(count "^tile selected:")
  xdotool mousemove \$(picture_middle \$1) click 1
  wait_until eval '[ "\$(count "^tile selected:")" -gt "\$before" ]'
}
activate \$left || fail "the current's window was not made active"
activate \$right || fail "the prior's window was not made active"
xdotool mousemove \$(picture_middle \$left)
for step in 1 2 3; do
  xdotool click 5
  wait_until eval '[ "\$(image_of \$left)" = \$((step + 1)) ]' || fail "the wheel did not step the current's window"
done
both_at() { [ "\$(image_of \$left)" = "\$1" ] && [ "\$(image_of \$right)" = "\$1" ]; }
wait_until both_at 4 || true
echo "after the wheel over the current's window: current at \$(image_of \$left), prior at \$(image_of \$right)"
shot_settled "$shots/session_hp_wheel.png"
both_at 4 || fail "the linked windows drifted apart: current at \$(image_of \$left), prior at \$(image_of \$right)"

# F11: the current study's next protocol (its stack alone); F12: current and prior again. The
# stacks they keep stay at image 4.
apply_by() {
  local before=\$(count "^hp applied:")
  xdotool key "\$1"
  wait_until settled "\$before" || fail "no protocol applied after \$1"
  wait_until windows_ready || fail "the protocol's stack windows did not get ready after \$1"
}
xdotool mousemove \$(picture_middle \$left)
apply_by F11
grep "^layout:" "\$log" | tail -n 1 | grep -q "^layout: matrix 1 x 1 " || fail "F11 did not lay out one cell"
wait_until eval '[ "\$(image_of \$left)" = 4 ]' || true
echo "after F11: current at \$(image_of \$left)"
[ "\$(image_of \$left)" = 4 ] || fail "F11 moved the current's stack from image 4 to \$(image_of \$left)"
apply_by F12
shot_until "$shots/session_hp_f12.png" side_by_side
wait_until both_at 4 || true
echo "after F12: current at \$(image_of \$left), prior at \$(image_of \$right)"
both_at 4 || fail "F12 moved the stacks: current at \$(image_of \$left), prior at \$(image_of \$right)"

# A key image of the study whose files disagree with the patient record: its window made active
# by a click, its context menu's "Key images", "Add key image" (the K button lies beyond the
# narrow window's edge), Yes to the question.
target=\$( [ "$side" = left ] && echo \$left || echo \$right)
other=\$( [ "$side" = left ] && echo \$right || echo \$left)
activate \$other || fail "the other window was not made active"
activate \$target || fail "the key image's window was not made active"
open_context_menu \$(picture_middle \$target) stack "\$log" || fail "the stack's menu did not open"
choose_menu_item "\$log" stack "Key images" "Add key image" || fail "no item to add a key image"
question=\$(find_window "Confirmation")
[ -n "\$question" ] || fail "no question before the key image"
answer_box "\$question" Return || fail "the key image's question did not take Return"
transient() { /usr/bin/python3 "$source_dir/tests/tools/key_image_states.py" "$work/keytemp" 0x00000002; }
wait_until eval '[ "\$(transient)" = 1 ]' || fail "no transient key image"
mkdir -p "$work/captures"
cp "$work"/keytemp/*/*.ornkitmp "$work/captures/"
shot_settled "$shots/session_hp_key_image.png"
# The series tiles beside the windows: the key-image series' tile shows the number its stored
# object gets (read back below).
key_number=\$(grep "^tile texts: SE #[0-9]*; IM: [0-9]*; caption Key Images" "\$log" | tail -n 1 |
  sed -n 's/^tile texts: SE #\([0-9]*\);.*/\1/p')
[ -n "\$key_number" ] || fail "no tile of the key-image series"
echo "\$key_number" >"$work/key_series_number"
shot_settled "$work/tiles.png"
convert "$work/tiles.png" -crop "\$(( \$(picture_left \$left) - 4 ))x954+0+70" +repage "$shots/session_hp_series_tiles.png"
# The selected tile's strip comes up over its bottom while the pointer is on the tile, and goes
# once the pointer has left (screenshots/session_hp_tile_hover.png, session_hp_tile_left.png).
read -r tx ty tw th <<<"\$(selected_tile "\$log")"
[ -n "\$th" ] || fail "no selected tile"
tile_bottom="\${tw}x40+\${tx}+\$(( ty + th - 44 ))"
convert "$work/tiles.png" -crop "\$tile_bottom" +repage "$work/tile_bottom.png"
bottom_differs() {
  import -window root -crop "\$tile_bottom" +repage "$work/tile_now.png"
  [ "\$(compare -metric AE "$work/tile_bottom.png" "$work/tile_now.png" null: 2>&1 || true)" -gt 200 ]
}
xdotool mousemove \$(( tx + 40 )) \$(( ty + th - 30 )) sleep 0.2 mousemove \$(( tx + 60 )) \$(( ty + th - 20 ))
wait_until bottom_differs || fail "no strip over the tile under the pointer"
shot_settled "$shots/session_hp_tile_hover.png"
xdotool mousemove \$(picture_middle \$right)
wait_until eval '! bottom_differs' || fail "the tile's strip stays after the pointer left"
shot_settled "$shots/session_hp_tile_left.png"

# The two windows' tool bars, each scrolled by its right arrow twice, then back: every button of
# the 2-up layout comes into view (screenshots/session_hp_toolbars.png: the bars before, after one
# and after two clicks, one above the other).
read -r _ bar_y _ bar_h <<<"\$(grep "^stack \$left tools: " "\$log" | tail -n 1 | cut -d' ' -f4-)"
[ -n "\$bar_h" ] || fail "the program reported no tool bar"
bars="\$(( 1280 - \$(picture_left \$left) + 4 ))x\$(( bar_h + 8 ))+\$(( \$(picture_left \$left) - 4 ))+\$(( bar_y - 4 ))"
scroll_bars() {  # left|right: the arrow clicked on both bars
  local w x y width height
  for w in \$left \$right; do
    read -r x y width height <<<"\$(grep "^stack \$w tools: " "\$log" | tail -n 1 | cut -d' ' -f4-)"
    if [ "\$1" = right ]; then x=\$(( x + width - 5 )); else x=\$(( x + 5 )); fi
    xdotool mousemove \$x \$(( y + height / 2 )) click 1
  done
  xdotool mousemove 5 5
}
bar_shot() { shot_settled "$work/bars.png" && convert "$work/bars.png" -crop "\$bars" +repage "$work/bars_\$1.png"; }
bar_shot 0
scroll_bars right
bar_shot 1
scroll_bars right
bar_shot 2
convert "$work/bars_0.png" "$work/bars_1.png" "$work/bars_2.png" -append +repage "$shots/session_hp_toolbars.png"
moved=\$(compare -metric AE "$work/bars_0.png" "$work/bars_1.png" null: 2>&1 || true)
echo "tool bars: \$moved pixels changed by the first click"
above "\${moved%% *}" 500 || fail "the tool bars' arrows scrolled nothing"
scroll_bars left
scroll_bars left

# The magnifier in a reconstruction: the current's window shows its MPR (its menu's Tools, MPR);
# the magnifier stays a tool there: its M button is enabled and its menu's Tools offer it.
planes=\$(count "^stack \$left magnifier: ")
open_context_menu \$(picture_middle \$left) stack "\$log" || fail "the stack's menu did not open"
choose_menu_item "\$log" stack "Tools" "MPR" || fail "no MPR item"
wait_until eval '[ "\$(count "^stack \$left magnifier: ")" -gt "\$planes" ]' || fail "the reconstruction did not start"
grep "^stack \$left magnifier: " "\$log" | tail -n 1 | grep -q " enabled\$" || fail "the magnifier is greyed in the reconstruction"
xdotool mousemove 5 5
shot_settled "$shots/session_hp_3d.png"
open_context_menu \$(picture_middle \$left) stack "\$log" || fail "the stack's menu did not open again"
tools_items=\$(grep "^menu stack/Tools: " "\$log" | tail -n 1)
echo "in the reconstruction: \$tools_items"
echo "\$tools_items" | grep -q "Magnifier" || fail "the menu does not offer the magnifier in the reconstruction"
menus=\$(popup_windows)
xdotool key Escape
wait_until windows_closed "\$menus" || fail "the stack's menu did not close"
# Closed with Yes to the question about the transient key image, which runs the "Keys" button:
# OK to its count question, and the saver stores it.
[ "\$(count "^\$told")" = 1 ] || fail "the two patients were told of \$(count "^\$told") times"
click_button X "\$log" || fail "no button X"
question=\$(find_window "Warning")
[ -n "\$question" ] || fail "no question at close"
wait_until has_focus "\$question" || fail "the close question did not take the keyboard"
answer_box "\$question" Return || fail "the close question did not take Return"
count_question=\$(find_window "Warning" "" \$pid)
[ -n "\$count_question" ] || fail "no count question after Yes at close"
wait_until has_focus "\$count_question" || fail "the count question did not take the keyboard"
xdotool key Return
wait_until process_ended \$pid || fail "the program did not end"
wait_until eval '[ -z "\$(programs_left)" ]' || fail "programs of the run are left: \$(programs_left)"

# The second run: one of the prior's files is gone from the host. A box names it; the protocol
# ends without waiting for the stack that cannot be shown.
rm "$patient/HP0001/ST2/SE1/IM0005"
log="$work/log2"
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"\$log" 2>"$work/err2" &
pid=\$!
box=\$(find_window "Error" "" \$pid)
[ -n "\$box" ] || fail "no box for the file the host does not have"
grep "^message box: Error: " "\$log" | tail -n 1 | grep -q "HP0001.ST2.SE1.IM0005" || fail "the box does not name the file"
wait_until has_focus "\$box" || fail "the box did not take the keyboard"
shot_settled "$shots/session_hp_unfetched.png"
xdotool key Return
wait_until eval '[ "\$(count "^hp applied:")" -ge 1 ] && [ "\$(count "^hp applied:")" = "\$(count "^hp apply:")" ]' ||
  fail "the protocol did not end"
wait_until eval '[ "\$(count " ready: images 12;")" -ge 1 ]' || fail "the current's stack did not get ready"
grep "^message box: " "\$log"
kill -0 \$pid || fail "the program ended"
kill -9 \$pid
wait \$pid 2>/dev/null || true
wait_until eval '[ -z "\$(programs_left)" ]' || fail "programs of the run are left: \$(programs_left)"
trap - EXIT
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
for f in "$work/err" "$work/err2"; do
  [ -e "$f" ] || continue
  if grep -q "ERROR: AddressSanitizer\|runtime error:" "$f"; then cat "$f" >&2; echo "the sanitizer reported an error"; exit 1; fi
done
echo "exit code $rc; output:"; cat "$work/log"; [ -e "$work/log2" ] && cat "$work/log2"
[ "$rc" = 0 ]

# The key image, as marked and as the saver stored it, names the patient of its own image.
ls -la "$patient/HP0001" "$patient"/KEYOBJ 2>/dev/null || true
/usr/bin/python3 - "$work/captures" "$patient" "$sex" "$birth" "$(cat "$work/key_series_number")" <<'PY'
import glob, os, sys
import pydicom
captures, patient, sex, birth, number = sys.argv[1:6]
marked = [pydicom.dcmread(f) for f in glob.glob(os.path.join(captures, "*"))]
assert len(marked) == 1, len(marked)
dicomdir = pydicom.dcmread(os.path.join(patient, "DICOMDIR"))
stored = [os.path.join(patient, *r.ReferencedFileID) for r in dicomdir.DirectoryRecordSequence
          if r.DirectoryRecordType == "IMAGE" and "KEYOBJ" in list(r.ReferencedFileID)]
assert len(stored) == 1, stored
for what, ds in (("marked", marked[0]), ("stored", pydicom.dcmread(stored[0]))):
    print(what, ds.PatientName, ds.PatientID, ds.PatientSex, ds.PatientBirthDate, ds.StudyDate, ds.SeriesDescription,
          "series", ds.SeriesNumber)
    assert (ds.PatientSex, ds.PatientBirthDate) == (sex, birth), (what, ds.PatientSex, ds.PatientBirthDate, sex, birth)
    assert str(ds.SeriesNumber) == number, (what, ds.SeriesNumber, "the tile showed", number)
print("stored:", stored[0])
PY
stored=$(ls "$patient"/KEYOBJ/* | head -n 1)
report=$(dciodvfy "$stored" 2>&1 || true)
if echo "$report" | grep -q "^Error"; then echo "$report"; echo "dciodvfy refuses $stored"; exit 1; fi
echo "dciodvfy: $(basename "$stored") without errors"
echo "screenshots: $shots/session_hp_*.png"
