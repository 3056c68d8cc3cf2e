#!/usr/bin/env bash
# End to end under Xvfb: key images in Vistrel.exe, in a session (key images belong to one): the
# host stand-in Fetchbay.dll over a store of one patient, a real CT stack (pydicom's example CT
# made into 12 slices by engine/tests/make_volume.py), [KEY IMAGES] switched on and the
# key-object saver Markstow.exe beside the program. With real input (xdotool) the user marks
# the first slice and, one wheel step later, the second as key images (the "K" button and Yes to
# its question), sees the key-image tile of the study box with both, opens it (both key images
# side by side), removes the second through the stack's context menu ("Key images", "Remove key
# image", OK), and closes the program with Yes to the question about the transient key images
# and OK to the "Keys" button's count question that follows: the saver, or the next start's
# cleaning (the session run again), stores the one left.
# Buttons, pictures, the tile and the menu items are found where the program reports them
# (VISTREL_REPORT_WINDOW=1). Then the host's DICOMDIR lists the key-image series with the first
# key image alone under a relative file ID (KEYOBJ\KO000001), dciodvfy accepts it and the
# DICOMDIR, pydicom reads its pixels equal to the engine's capture (the transient files copied
# while the program ran), and the run's temporary folder is gone.
# Screenshots: screenshots/key_images_*.png.
# Fails without Xvfb, xdotool or import.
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
# The host's store: one patient, the example's slices under file IDs of the standard's form
# (CT\CT0001 ...) with their DICOMDIR, chosen at start down to the series.
session=4246
/usr/bin/python3 "$source_dir/engine/tests/make_volume.py" "$work/made" --example 12
patient="$work/host/P1"
mkdir -p "$patient/CT"
for k in $(seq 0 11); do
  mv "$work/made/example/$(printf 'e%03d.dcm' $k)" "$patient/CT/$(printf 'CT%04d' $((k + 1)))"
done
rm -rf "$work/made"
"$2" --build "$patient" >/dev/null
/usr/bin/python3 "$source_dir/tests/tools/one_patient_host.py" "$work/host" $session P1
mkdir -p "$work/keytemp" "$work/captures"
# The English module, as the shipped ini names it: the tiles' colours and the key-image caption.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' "$work/host" "$work/keytemp"; } >"$work/Vistrel.ini"
# The saver finds the host's store through its own ini, as the program does.
printf '[HOST]\nStoreFolder=%s\n' "$work/host" >"$work/Markstow.ini"
unset VISTREL_HOST_STORE
find "$shots" -maxdepth 1 -name 'key_images_*.png' -delete
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; import -window root "$shots/key_images_failure.png" || true; exit 1; }
# Once the screen has settled after the step's own event.
shot() { shot_settled "$shots/key_images_\$1.png"; }
wait_log() {  # PATTERN [SECONDS]: SECONDS, of older callers, is not used (the outer limit is)
  wait_until grep -q "\$1" "$work/log"
}
# the transient key images of the run's folder (hidden alone), and all its key images
# (a file with no stored word, or one gone since the listing, as the program changes them, is not)
transient() { /usr/bin/python3 "$source_dir/tests/tools/key_image_states.py" "$work/keytemp" 0x00000002; }
# The stack window that reported N images ready last, and a point of its picture: its middle,
# or the middle of its right half (right). The picture's place is reported after the ready
# line: it is waited for.
stack_of() { grep "ready: images \$1;" "$work/log" | tail -n 1 | cut -d' ' -f2; }
picture() {  # STACK [right]
  wait_until grep -q "^stack \$1 picture: " "$work/log" || return 1
  set -- \$(grep "^stack \$1 picture: " "$work/log" | tail -n 1 | cut -d' ' -f4-) \${2:-}
  [ \$# -ge 4 ] || return 1
  if [ "\${5:-}" = right ]; then echo \$(( \$1 + \$3 * 3 / 4 )) \$(( \$2 + \$4 / 2 ))
  else echo \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 )); fi
}
# The savers this run started, by their program file.
savers() {
  for exe in /proc/[0-9]*/exe; do
    [ "\$(readlink "\$exe" 2>/dev/null)" = "$work/Markstow.exe" ] && { p=\${exe%/exe}; echo \${p#/proc/}; }
  done
  return 0
}
# A session asks nothing at start: the host's start selection shows the CT.
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid \$(savers) 2>/dev/null || true' EXIT
wait_log "ready: images 12" 60 || fail "the CT's stack is not ready"
ct=\$(stack_of 12)
at=\$(picture \$ct) || fail "the CT's picture has no reported place"
shot start
# The "K" button of the stack window's tool bar, then Yes (the default) to its question.
mark() {
  local before=\$(transient) tiles=\$(lines_of "^tile selected: key images " "$work/log")
  click_button K "$work/log" || fail "the program reported no button K"
  local question=\$(find_window "Confirmation")
  [ -n "\$question" ] || fail "no question before the key image"
  # Yes once the question holds the keyboard; it is gone before the next one is looked for.
  answer_box "\$question" Return || fail "the key image's question did not take Return"
  wait_until eval '[ "\$(transient)" -gt "\$before" ]' || fail "no transient key image after the mark"
  # The program has done with the mark once it selects the key-image tile.
  wait_lines_above "\$tiles" "^tile selected: key images " "$work/log" || fail "no key-image tile after the mark"
}
mark
shot first
# One wheel step over the CT's picture to the second slice, marked too.
xdotool mousemove \$at click 5
wait_log "image: 2; track bar: 2 of 12" 10 || fail "the wheel did not step to the second slice"
mark
[ "\$(transient)" = 2 ] || fail "not two transient key images"
cp "$work"/keytemp/*/*.ornkitmp "$work/captures/"
shot two
# The key-image tile, where the program reported it after the marks, opens its stack: both key
# images in the cell.
set -- \$(grep "^tile selected: key images " "$work/log" | tail -n 1 | cut -d' ' -f5-)
[ \$# = 4 ] || fail "the program reported no key-image tile"
xdotool mousemove \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 )) click 1
wait_log "ready: images 2;" 20 || fail "the key-image stack did not open with 2 images"
shot tile_open
keys=\$(stack_of 2)
# The context menu over the right half of the key images' picture (the second key image):
# "Key images", then "Remove key image", OK to its question; the tile's stack keeps the first
# one alone.
right=\$(picture \$keys right) || fail "the key images' picture has no reported place"
open_context_menu \$right stack "$work/log" || fail "the key images' menu did not open"
shot menu
choose_menu_item "$work/log" stack "Key images" "Remove key image" || fail "no item to remove a key image"
question=\$(find_window "Warning")
[ -n "\$question" ] || fail "no question before the removal"
answer_box "\$question" Return || fail "the removal's question did not take Return"
wait_until eval '[ "\$(transient)" = 1 ]' || fail "not one transient key image after the removal"
wait_log "ready: images 1;" 10 || fail "the key-image stack did not reopen with 1 image"
shot removed
# Close, Yes to the question about the transient key images, which runs the "Keys" button: OK to
# its count question, and the saver takes the one left.
click_button X "$work/log" || fail "the program reported no button X"
question=\$(find_window "Warning")
[ -n "\$question" ] || fail "no question at close"
wait_until has_focus "\$question" || fail "the close question did not take the keyboard"
shot close_question
answer_box "\$question" Return || fail "the close question did not take Return"
count=\$(find_window "Warning" "" \$pid)
[ -n "\$count" ] || fail "no count question after Yes at close"
wait_until has_focus "\$count" || fail "the count question did not take the keyboard"
shot close_count
xdotool key Return
wait_until process_ended \$pid || fail "the program did not end"
# The saver the close started ends with the program; what it had not stored by then, the next
# start's cleaning stores: the session run again and closed at once (nothing is asked).
wait_until eval '[ -z "\$(savers)" ]' || fail "the saver did not end"
# The cleaning runs only while no other instance of the program runs (other runs on this
# machine count too): the instances are watched while run 2 runs; one seen may have held the
# cleaning back, which then leaves the run's folder (the key image is in the host either way).
( for w in \$(seq 1 600); do
    pgrep -x Vistrel.exe || true
    # Samples a tenth of a second apart: a watch over a while, not a wait.
    sleep 0.1
  done ) >"$work/seen" 2>/dev/null &
watcher=\$!
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log2" 2>"$work/err2" &
pid=\$!
wait_until grep -q "ready: images 12" "$work/log2" || fail "the second run's stack is not ready"
click_button X "$work/log2" || fail "the second run reported no button X"
wait_until process_ended \$pid || fail "the second run did not end"
wait_until eval '[ -z "\$(savers)" ]' || fail "the start's cleaning did not end"
kill \$watcher 2>/dev/null || true
grep -vx "\$pid" "$work/seen" | head -n 1 >"$work/others" || true
trap - EXIT
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -hv XDG_RUNTIME "$work/err" "$work/err2" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
[ "$rc" = 0 ]

# What the close and the next start left: the host's DICOMDIR with the key-image series under
# relative IDs, checked by the DICOM tools against the captures, and no folder of the run.
ls -la "$patient/KEYOBJ"
/usr/bin/python3 - "$work" "$patient" <<'PY'
import glob, os, sys
import numpy as np
import pydicom
work, patient = sys.argv[1:3]
dicomdir = pydicom.dcmread(os.path.join(patient, "DICOMDIR"))
ids = [tuple(r.ReferencedFileID) if r.ReferencedFileID.__class__.__name__ == "MultiValue" else (r.ReferencedFileID,)
       for r in dicomdir.DirectoryRecordSequence if r.DirectoryRecordType == "IMAGE"]
keys = sorted(i for i in ids if i[0] == "KEYOBJ")
assert keys == [("KEYOBJ", "KO000001")], ids
series = [r for r in dicomdir.DirectoryRecordSequence if r.DirectoryRecordType == "SERIES"]
assert any(getattr(r, "Modality", "") == "OT" for r in series), "no key-image series record"
captures = {pydicom.dcmread(f).SOPInstanceUID: pydicom.dcmread(f) for f in glob.glob(os.path.join(work, "captures", "*"))}
assert sorted(os.listdir(os.path.join(patient, "KEYOBJ"))) == ["KO000001"], os.listdir(os.path.join(patient, "KEYOBJ"))
first = min(captures.values(), key=lambda c: int(c.InstanceNumber))
for name in ("KO000001",):
    saved = pydicom.dcmread(os.path.join(patient, "KEYOBJ", name))
    assert saved.SeriesDescription == "Key Image Series", saved.SeriesDescription
    # The first mark is the one kept; the second was removed.
    assert saved.SOPInstanceUID == first.SOPInstanceUID, (saved.SOPInstanceUID, first.SOPInstanceUID)
    capture = captures[saved.SOPInstanceUID]
    assert np.array_equal(saved.pixel_array, capture.pixel_array), name
    print(name, saved.SOPInstanceUID, saved.Rows, saved.Columns, "instance", saved.InstanceNumber,
          "pixels equal to the capture, mean", float(saved.pixel_array.mean()))
PY
for f in "$patient/KEYOBJ/KO000001" "$patient/DICOMDIR"; do
  report=$(dciodvfy "$f" 2>&1 || true)
  if echo "$report" | grep -q "^Error"; then echo "$report"; echo "dciodvfy refuses $f"; exit 1; fi
  echo "dciodvfy: $(basename "$f") without errors"
done
if [ -n "$(ls -A "$work/keytemp")" ]; then
  if [ -s "$work/others" ]; then
    echo "another Vistrel.exe ran on this machine while run 2 ran ($(cat "$work/others")): its cleaning may wait"
  else
    echo "the run's folder was left: $(ls -A "$work/keytemp")"; exit 1
  fi
fi
echo "screenshots: $shots/key_images_*.png"
