#!/usr/bin/env bash
# End to end under Xvfb: key images in a folder opened with File > "open folder" whose DICOMDIR
# the user did not save. With real input (xdotool): the folder (a CT stack of 12 slices made by
# engine/tests/make_volume.py) is opened and answered No; the first "K" (Yes to its question)
# asks to save the folder's DICOMDIR, Yes writes it and the key image is made; "Keys" saves it;
# a second key image of another slice is made and saved the same way, without the question.
# The key-image tile shows its caption (never a picture), as the program reports it. Then the folder's DICOMDIR lists both key images in one key-image series whose
# number no other series of the study has, under KEYOBJ\KO000001 and KO000002, pixels equal to
# the engine's captures, and dciodvfy accepts the files. Screenshots:
# screenshots/folder_key_images_*.png. Fails without Xvfb, xdotool, import or dciodvfy.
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
copy_vistrel "$out" "$work" Uidsmith.dll
# The program's own file set at start-up: the example CT; the folder: the same CT under file
# names of the standard's form, no DICOMDIR.
/usr/bin/python3 "$source_dir/engine/tests/make_volume.py" "$work/made" --example 12
mkdir -p "$work/DATA/CT" "$work/scans/CT"
for k in $(seq 0 11); do
  cp "$work/made/example/$(printf 'e%03d.dcm' $k)" "$work/DATA/CT/$(printf 'CT%04d' $((k + 1)))"
  mv "$work/made/example/$(printf 'e%03d.dcm' $k)" "$work/scans/CT/$(printf 'CT%04d' $((k + 1)))"
done
rm -rf "$work/made"
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
mkdir -p "$work/keytemp" "$work/captures"
printf '[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' "$work/keytemp" >"$work/Vistrel.ini"
find "$shots" -maxdepth 1 -name 'folder_key_images_*.png' -delete
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; import -window root "$shots/folder_key_images_failure.png" || true; exit 1; }
shot() { import -window root "$shots/folder_key_images_\$1.png"; }
wait_log() {  # PATTERN [SECONDS] [COUNT]: until the log has COUNT (1) such lines (SECONDS is not used: the outer limit is)
  for i in \$(wait_steps 0.2); do
    [ "\$(grep -c "\$1" "$work/log" || true)" -ge "\${3:-1}" ] && return 0
    sleep 0.2
  done
  return 1
}
gone() {  # WINDOW-NAME: waits until no such window shows
  for i in \$(wait_steps 0.2); do
    [ -z "\$(xdotool search --onlyvisible --name "\$1" 2>/dev/null || true)" ] && return 0
    sleep 0.2
  done
  return 1
}
# The transient key images (hidden alone); a file with no stored word, or one gone since the
# listing, as the program changes them, is not one.
transient() { /usr/bin/python3 "$source_dir/tests/tools/key_image_states.py" "$work/keytemp" 0x00000002; }
stack_of() { grep "ready: images \$1;" "$work/log" | tail -n 1 | cut -d' ' -f2; }
picture() {
  set -- \$(grep "^stack \$1 picture: " "$work/log" | tail -n 1 | cut -d' ' -f4-)
  [ \$# -ge 4 ] || return 1
  echo \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))
}
vistrel_start_up "$work/log" "$work/err" none
pid=\$vistrel_pid
wait_log "ready: images 12" 60 || fail "the CT's stack is not ready"
win=\$(find_window "^Vistrel")
[ -n "\$win" ] || fail "no main window"
sleep 1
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
sleep 1
eval \$(xdotool getwindowgeometry --shell "\$question")
xdotool mousemove --window "\$question" \$((WIDTH - 52)) \$((HEIGHT - 23)) click 1
gone "^Warning" || fail "the question stayed"
wait_log "ready: images 12" 60 2 || fail "the folder's stack is not ready"
sleep 1.5
[ ! -e "$work/scans/DICOMDIR" ] || fail "a DICOMDIR was written after No"
shot opened
ct=\$(stack_of 12)
at=\$(picture \$ct) || fail "the folder's picture has no reported place"
# "K", Yes to its question; the first one then asks to save the DICOMDIR (Yes, and Return to
# the notice that it was saved).
mark() {
  local before=\$(transient)
  click_button K "$work/log" || fail "the program reported no button K"
  [ -n "\$(find_window "Confirmation")" ] || fail "no question before the key image"
  sleep 0.5
  xdotool key Return
  gone Confirmation || fail "the key image's question stayed"
  if [ "\${1:-}" = first ]; then
    [ -n "\$(find_window "^Warning")" ] || fail "no question to save the DICOMDIR before the key image"
    sleep 1
    shot dicomdir_question
    xdotool key Return
    [ -n "\$(find_window "^Notification")" ] || fail "no notice of the saved DICOMDIR"
    sleep 0.5
    xdotool key Return
    gone "^Notification" || fail "the notice stayed"
  fi
  for i in \$(wait_steps 0.2); do [ "\$(transient)" -gt "\$before" ] && break; sleep 0.2; done
  [ "\$(transient)" -gt "\$before" ] || fail "no transient key image after the mark"
  cp "$work"/keytemp/*/*.ornkitmp "$work/captures/" 2>/dev/null || true
  sleep 1.5
}
# "Keys", OK to the count, and the gauge's end.
save() {
  click_button Keys "$work/log" || fail "the program reported no button Keys"
  [ -n "\$(find_window "^Warning")" ] || fail "no question before the save"
  sleep 0.5
  xdotool key Return
  wait_log "^key images: Archivation of Key Image objects completed successfully.; gauge 1 of 1, hidden" 30 \$1 ||
    fail "save \$1 did not end in success"
  grep -q "Error occured during archiving" "$work/log" && fail "the save reported an error"
  sleep 1
}
mark first
[ -e "$work/scans/DICOMDIR" ] || fail "the DICOMDIR was not saved"
save 1
shot first_saved
xdotool mousemove \$at click 5
wait_log "image: 2; track bar: 2 of 12" 10 || fail "the wheel did not step to the second slice"
mark
save 2
sleep 1
shot second_saved
grep -A1 "^tile selected: key images" "$work/log" | grep "^tile texts: " >"$work/tiles" || true
# Close: nothing waits, nothing is asked.
click_button X "$work/log" || fail "the program reported no button X"
for i in \$(wait_steps 0.2); do kill -0 \$pid 2>/dev/null || break; sleep 0.2; done
kill -0 \$pid 2>/dev/null && fail "the program did not end"
trap - EXIT
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -v XDG_RUNTIME "$work/err" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
[ "$rc" = 0 ]

echo "the key-image tile after each mark:"; cat "$work/tiles"
# Both marks showed the key-image tile with its caption (never a picture), IM: 1 then IM: 2.
[ "$(wc -l <"$work/tiles")" = 2 ] || { echo "FAILED: not two key-image tiles reported"; exit 1; }
sed -n 1p "$work/tiles" | grep -q "; IM: 1; caption Key Images$" || { echo "FAILED: the first tile"; exit 1; }
sed -n 2p "$work/tiles" | grep -q "; IM: 2; caption Key Images$" || { echo "FAILED: the second tile"; exit 1; }
[ "$(cut -d';' -f1 "$work/tiles" | sort -u | wc -l)" = 1 ] || { echo "FAILED: the tile changed its series"; exit 1; }
/usr/bin/python3 - "$work" <<'PY'
import glob, os, sys
import numpy as np
import pydicom
work = sys.argv[1]
scans = os.path.join(work, "scans")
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
for f in "$work/scans/KEYOBJ/KO000001" "$work/scans/KEYOBJ/KO000002" "$work/scans/DICOMDIR"; do
  report=$(dciodvfy "$f" 2>&1 || true)
  if echo "$report" | grep -q "^Error"; then echo "$report"; echo "dciodvfy refuses $f"; exit 1; fi
  echo "dciodvfy: $(basename "$f") without errors"
done
echo "screenshots: $shots/folder_key_images_*.png"
