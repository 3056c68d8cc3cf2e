#!/usr/bin/env bash
# End to end under Xvfb, with real input (xdotool): key images and a folder of a CT stack (12
# slices made by engine/tests/make_volume.py).
# 1. Stand-alone, [KEY IMAGES] switched on: the folder opened with File > "open folder" and
#    answered No (its DICOMDIR not saved). Key images belong to a session: the program shows no
#    "K" or "Keys" button, the stack's context menu has no key-image (nor DICOM print) group,
#    and the close asks nothing and leaves the folder without a DICOMDIR.
# 2. The same CT in a session (the host stand-in Fetchbay.dll over a store of one patient, the
#    key-object saver Markstow.exe): "K" (Yes to its question) and "Keys" save a key image; a
#    second one of another slice is made and saved the same way. The key-image tile shows its
#    caption (never a picture), as the program reports it. Then the host's DICOMDIR lists both
#    key images in one key-image series whose number no other series of the study has, under
#    KEYOBJ\KO000001 and KO000002, pixels equal to the engine's captures, and dciodvfy accepts
#    the files. Screenshots: screenshots/folder_key_images_*.png. Fails without Xvfb, xdotool,
#    import or dciodvfy.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
command -v dciodvfy >/dev/null || { echo "no dciodvfy (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Uidsmith.dll Fetchbay.dll Markstow.exe
# The program's own file set at start-up: the example CT; the folder: the same CT under file
# names of the standard's form, no DICOMDIR; the host's patient: the same CT again.
/usr/bin/python3 "$source_dir/engine/tests/make_volume.py" "$work/made" --example 12
mkdir -p "$work/DATA/CT" "$work/scans/CT"
for k in $(seq 0 11); do
  cp "$work/made/example/$(printf 'e%03d.dcm' $k)" "$work/DATA/CT/$(printf 'CT%04d' $((k + 1)))"
  mv "$work/made/example/$(printf 'e%03d.dcm' $k)" "$work/scans/CT/$(printf 'CT%04d' $((k + 1)))"
done
rm -rf "$work/made"
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
session=4247
patient="$work/host/P1"
mkdir -p "$patient"
cp -r "$work/scans/CT" "$patient/CT"
"$2" --build "$patient" >/dev/null
/usr/bin/python3 "$source_dir/tests/tools/one_patient_host.py" "$work/host" $session P1
mkdir -p "$work/keytemp" "$work/captures"
# The English module, as the shipped ini names it: the tiles' colours.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' "$work/host" "$work/keytemp"; } >"$work/Vistrel.ini"
# The saver finds the host's store through its own ini, as the program does.
printf '[HOST]\nStoreFolder=%s\n' "$work/host" >"$work/Markstow.ini"
unset VISTREL_HOST_STORE
find "$shots" -maxdepth 1 -name 'folder_key_images_*.png' -delete
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; import -window root "$shots/folder_key_images_failure.png" || true; exit 1; }
# Once the screen has settled after the step's own event.
shot() { shot_settled "$shots/folder_key_images_\$1.png"; }
log="$work/log"
wait_log() {  # PATTERN [SECONDS] [COUNT]: until the log has COUNT (1) such lines (SECONDS is not used: the outer limit is)
  wait_lines_above \$((\${3:-1} - 1)) "\$1" "\$log"
}
# The transient key images (hidden alone); a file with no stored word, or one gone since the
# listing, as the program changes them, is not one.
transient() { /usr/bin/python3 "$source_dir/tests/tools/key_image_states.py" "$work/keytemp" 0x00000002; }
stack_of() { grep "ready: images \$1;" "\$log" | tail -n 1 | cut -d' ' -f2; }
# The middle of the stack's picture, whose place is reported after the ready line.
picture() {
  wait_until grep -q "^stack \$1 picture: " "\$log" || return 1
  set -- \$(grep "^stack \$1 picture: " "\$log" | tail -n 1 | cut -d' ' -f4-)
  [ \$# -ge 4 ] || return 1
  echo \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))
}
vistrel_start_up "$work/log" "$work/err" none
pid=\$vistrel_pid
wait_log "ready: images 12" 60 || fail "the CT's stack is not ready"
win=\$(find_window "^Vistrel")
[ -n "\$win" ] || fail "no main window"
# File > "open folder", the folder typed, and No to saving its DICOMDIR.
open_button_menu File file "$work/log" || fail "the File menu did not open"
choose_menu_item "$work/log" file "open folder" || fail "no item open folder"
dialog=\$(find_window "Select Folder")
[ -n "\$dialog" ] || fail "no folder dialog"
wait_until has_focus "\$dialog" || fail "the folder dialog did not take the keyboard"
xdotool type --delay 20 "$work/scans"
xdotool key Return
question=\$(find_window "^Warning")
[ -n "\$question" ] || fail "no question to save the folder's DICOMDIR"
# No, by its key (N, the button's underlined letter), once the box is up and holds the keyboard.
answer_box "\$question" n || fail "the question did not take the keyboard or stayed"
wait_log "ready: images 12" 60 2 || fail "the folder's stack is not ready"
[ ! -e "$work/scans/DICOMDIR" ] || fail "a DICOMDIR was written after No"
shot opened
# No key-image or print offers: neither button is reported, and the stack's context menu over
# the folder's picture holds no key-image, print or lossy group.
for button in K Keys DP; do
  if grep -q "^button \$button: " "\$log"; then fail "a stand-alone run shows the button \$button"; fi
done
ct=\$(stack_of 12)
at=\$(picture \$ct) || fail "the folder's picture has no reported place"
open_context_menu \$at stack "\$log" || fail "the stack's menu did not open"
shot opened_menu
offers=\$(grep "^menu stack: " "\$log" | tail -n 1)
echo "the stand-alone stack menu: \$offers"
for group in "Key images" "DICOM Print" "Lossy"; do
  if grep -qi "\$group" <<<"\$offers"; then fail "the stand-alone stack menu offers \$group"; fi
done
# The menu closed before the click on X: a click while it still holds the mouse would go to it.
menus=\$(popup_windows)
xdotool key Escape
wait_until windows_closed "\$menus" || fail "the stack's menu did not close"
# Close: nothing is asked, and the folder stays without a DICOMDIR.
click_button X "\$log" || fail "the program reported no button X"
wait_until process_ended \$pid || fail "the program did not end"
[ ! -e "$work/scans/DICOMDIR" ] || fail "the stand-alone run wrote the folder's DICOMDIR"
[ -z "\$(ls -A "$work/keytemp")" ] || fail "the stand-alone run left key-image files: \$(ls -A "$work/keytemp")"

# 2. The session: the host's CT, two key images saved one after the other.
savers() {
  for exe in /proc/[0-9]*/exe; do
    [ "\$(readlink "\$exe" 2>/dev/null)" = "$work/Markstow.exe" ] && { p=\${exe%/exe}; echo \${p#/proc/}; }
  done
  return 0
}
log="$work/log2"
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"\$log" 2>"$work/err2" &
pid=\$!
trap 'kill -9 \$pid \$(savers) 2>/dev/null || true' EXIT
wait_log "ready: images 12" 60 || fail "the host's stack is not ready"
shot session
ct=\$(stack_of 12)
at=\$(picture \$ct) || fail "the host's picture has no reported place"
# "K", Yes to its question.
mark() {
  local before=\$(transient) tiles=\$(lines_of "^tile selected: key images " "\$log")
  click_button K "\$log" || fail "the program reported no button K"
  local question=\$(find_window "Confirmation")
  [ -n "\$question" ] || fail "no question before the key image"
  answer_box "\$question" Return || fail "the key image's question did not take Return"
  wait_until eval '[ "\$(transient)" -gt "\$before" ]' || fail "no transient key image after the mark"
  cp "$work"/keytemp/*/*.ornkitmp "$work/captures/" 2>/dev/null || true
  # The program has done with the mark once it selects the key-image tile.
  wait_lines_above "\$tiles" "^tile selected: key images " "\$log" || fail "no key-image tile after the mark"
}
# "Keys", OK to the count, and the gauge's end.
save() {
  click_button Keys "\$log" || fail "the program reported no button Keys"
  local question=\$(find_window "^Warning")
  [ -n "\$question" ] || fail "no question before the save"
  answer_box "\$question" Return || fail "the save's question did not take Return"
  # The gauge hidden at its end is the save's last step.
  wait_log "^key images: Archivation of Key Image objects completed successfully.; gauge 1 of 1, hidden" 30 \$1 ||
    fail "save \$1 did not end in success"
  grep -q "Error occured during archiving" "\$log" && fail "the save reported an error"
  return 0
}
mark
save 1
shot first_saved
xdotool mousemove \$at click 5
wait_log "image: 2; track bar: 2 of 12" 10 || fail "the wheel did not step to the second slice"
mark
save 2
shot second_saved
grep -A1 "^tile selected: key images" "\$log" | grep "^tile texts: " >"$work/tiles" || true
# Close: nothing waits, nothing is asked.
click_button X "\$log" || fail "the program reported no button X"
wait_until process_ended \$pid || fail "the program did not end"
wait_until eval '[ -z "\$(savers)" ]' || fail "a saver did not end"
trap - EXIT
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -hv XDG_RUNTIME "$work/err" "$work/err2" >&2 || true
echo "exit code $rc; output:"; cat "$work/log" "$work/log2" 2>/dev/null || true
[ "$rc" = 0 ]

echo "the key-image tile after each mark:"; cat "$work/tiles"
# Both marks showed the key-image tile with its caption (never a picture), IM: 1 then IM: 2.
[ "$(wc -l <"$work/tiles")" = 2 ] || { echo "FAILED: not two key-image tiles reported"; exit 1; }
sed -n 1p "$work/tiles" | grep -q "; IM: 1; caption Key Images$" || { echo "FAILED: the first tile"; exit 1; }
sed -n 2p "$work/tiles" | grep -q "; IM: 2; caption Key Images$" || { echo "FAILED: the second tile"; exit 1; }
[ "$(cut -d';' -f1 "$work/tiles" | sort -u | wc -l)" = 1 ] || { echo "FAILED: the tile changed its series"; exit 1; }
/usr/bin/python3 - "$work" "$patient" <<'PY'
import glob, os, sys
import numpy as np
import pydicom
work, scans = sys.argv[1:3]
dicomdir = pydicom.dcmread(os.path.join(scans, "DICOMDIR"))
records = dicomdir.DirectoryRecordSequence
ids = [tuple(r.ReferencedFileID) if r.ReferencedFileID.__class__.__name__ == "MultiValue" else (r.ReferencedFileID,)
       for r in records if r.DirectoryRecordType == "IMAGE"]
keys = sorted(i for i in ids if i[0] == "KEYOBJ")
assert keys == [("KEYOBJ", "KO000001"), ("KEYOBJ", "KO000002")], ids
assert sorted(os.listdir(os.path.join(scans, "KEYOBJ"))) == ["KO000001", "KO000002"]
numbers = [int(r.SeriesNumber) for r in records if r.DirectoryRecordType == "SERIES"]
assert len(numbers) == len(set(numbers)), "series numbers used twice: %s" % numbers
captures = {pydicom.dcmread(f).SOPInstanceUID: pydicom.dcmread(f) for f in glob.glob(os.path.join(work, "captures", "*"))}
saved = [pydicom.dcmread(os.path.join(scans, "KEYOBJ", n)) for n in ("KO000001", "KO000002")]
assert saved[0].SeriesInstanceUID == saved[1].SeriesInstanceUID, "two key-image series"
ct = pydicom.dcmread(os.path.join(scans, "CT", "CT0001"))
assert int(saved[0].SeriesNumber) != int(ct.SeriesNumber)
for ds in saved:
    assert ds.SeriesDescription == "Key Image Series", ds.SeriesDescription
    assert np.array_equal(ds.pixel_array, captures[ds.SOPInstanceUID].pixel_array)
    print(ds.SOPInstanceUID, "series", ds.SeriesNumber, "instance", ds.InstanceNumber, "pixels equal to the capture")
print("series numbers of the study:", numbers)
PY
for f in "$patient/KEYOBJ/KO000001" "$patient/KEYOBJ/KO000002" "$patient/DICOMDIR"; do
  report=$(dciodvfy "$f" 2>&1 || true)
  if echo "$report" | grep -q "^Error"; then echo "$report"; echo "dciodvfy refuses $f"; exit 1; fi
  echo "dciodvfy: $(basename "$f") without errors"
done
echo "screenshots: $shots/folder_key_images_*.png"
