#!/usr/bin/env bash
# End to end under Xvfb: File > "open folder" on a folder of real example scans (pydicom's)
# whose files lack a Patient ID, driven with real input (xdotool) through the folder dialog.
# Answered No, every file keeps every byte (checksums before and after); opened again and
# answered Yes, each file differs from what it was only by what the save writes (the Patient ID
# its record holds and the private pixel-data index), pydicom reads every file, and the new
# DICOMDIR is the only new file. Screenshots: screenshots/open_folder_*.png. Fails
# without Xvfb, xdotool, import or pydicom's test files.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool, which builds the program's own file set
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
files=/usr/lib/python3/dist-packages/pydicom/data/test_files
[ -f "$files/CT_small.dcm" ] || { echo "no pydicom test files (scripts/install-deps.sh installs them)" >&2; exit 1; }
mkdir -p "$shots"
rm -f "$shots"/open_folder_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work"
# The program opens its own file set at start-up (two patients), as run_main_window.sh does.
/usr/bin/python3 "$source_dir/tests/tools/make_viewer_fileset.py" "$work/DATA" >/dev/null
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA/DICOMDIR" "$work/DICOMDIR"
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
scans="$work/scans"
mkdir -p "$scans/sub"
# Real scans without Patient ID: one keeps its Accession Number, which becomes its ID.
/usr/bin/python3 - "$files" "$scans" <<'PY'
import sys, pydicom
src, dst = sys.argv[1], sys.argv[2]
for name, target, accession in [("CT_small.dcm", "ct.dcm", None), ("MR_small.dcm", "sub/mr.dcm", "ACC42")]:
    ds = pydicom.dcmread(src + "/" + name)
    del ds.PatientID
    if accession:
        ds.AccessionNumber = accession
    elif "AccessionNumber" in ds:
        del ds.AccessionNumber
    ds.save_as(dst + "/" + target)
PY
sums() { (cd "$scans" && find . -type f | sort | xargs sha256sum); }
sums >"$work/before"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
vistrel_start_up "$work/log" "$work/err" optional
# The patient navigator of several patients (after each opening of a folder): its Ok. The
# opening numbered OPENING ends after its navigator closed: that end means none came.
navigator_ok() {
  local nav
  nav=\$(find_window "DICOMDIR Navigator" "" "\$vistrel_pid" "^opening ended: \$1;" "$work/log")
  [ -n "\$nav" ] || return 0
  wait_until has_focus "\$nav" || { echo "the navigator did not take the keyboard"; exit 1; }
  # It reported its places as it showed, before it could take the keyboard: the last report is its.
  click_navigator "$work/log" ok || { echo "the navigator reported no Ok"; exit 1; }
  wait_until eval '! window_shown "\$nav"' || { echo "the navigator stayed after Ok"; exit 1; }
}
win=\$(find_window "^Vistrel")
[ -n "\$win" ] || { echo "no main window"; exit 1; }
shot_settled "$shots/open_folder_start.png"
# File > "open folder", the folder typed into the folder dialog, and the answer.
open_folder() {
  local answer=\$1 shot=\$2 dialog question
  open_button_menu File file "$work/log" || { echo "the File menu did not open"; exit 1; }
  shot_settled "$shots/open_folder_file_menu.png"
  choose_menu_item "$work/log" file "open folder" || { echo "no item open folder"; exit 1; }
  dialog=\$(find_window "Select Folder")
  [ -n "\$dialog" ] || { import -window root "$shots/open_folder_no_dialog.png"; echo "no folder dialog"; exit 1; }
  wait_until has_focus "\$dialog" || { echo "the folder dialog did not take the keyboard"; exit 1; }
  xdotool type --delay 20 "$scans"
  import -window root "$shots/open_folder_dialog.png"
  xdotool key Return
  question=\$(find_window "^Warning")
  [ -n "\$question" ] || { import -window root "$shots/open_folder_no_question.png"; echo "no save question"; exit 1; }
  wait_until has_focus "\$question" || { echo "the save question did not take the keyboard"; exit 1; }
  shot_settled "\$shot"
  # Yes or No by its key (Y, N: the buttons' underlined letters).
  answer_box "\$question" "\${answer:0:1}" || { echo "the save question did not take the answer"; exit 1; }
}
open_folder no "$shots/open_folder_question.png"
navigator_ok 2
shot_settled "$shots/open_folder_no.png"
sums_no=\$(cd "$scans" && find . -type f | sort | xargs sha256sum)
echo "\$sums_no" >"$work/after_no"
open_folder yes "$shots/open_folder_question_again.png"
note=\$(find_window "^Notification")
[ -n "\$note" ] || { import -window root "$shots/open_folder_no_notification.png"; echo "no notification"; exit 1; }
import -window root "$shots/open_folder_saved.png"
answer_box "\$note" Return || { echo "the notification did not take the keyboard or stayed"; exit 1; }
navigator_ok 3
shot_settled "$shots/open_folder_yes.png"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
cat "$work/err" >&2 || true
[ "$rc" = 0 ] || { echo "the run failed ($rc)"; cat "$work/log"; exit 1; }

# No: every byte of every file as it was.
diff "$work/before" "$work/after_no" || { echo "FAILED: files changed before the user agreed"; exit 1; }
echo "answered No: $(wc -l <"$work/before") files unchanged"
# Yes: the DICOMDIR is the one new file; each file differs only by what the save writes.
(cd "$scans" && find . -type f | sort) >"$work/names_yes"
printf '%s\n' ./DICOMDIR ./ct.dcm ./sub/mr.dcm | sort | diff - "$work/names_yes" ||
  { echo "FAILED: the folder holds other files after the save"; exit 1; }
/usr/bin/python3 - "$files" "$scans" <<'PY'
import sys, pydicom
src, dst = sys.argv[1], sys.argv[2]
# The private pixel-data index lives in the meta group; the Patient ID is what the record holds.
expected = {"ct.dcm": ("CT_small.dcm", None), "sub/mr.dcm": ("MR_small.dcm", "ACC42")}
ok = True
for target, (name, accession) in expected.items():
    before = pydicom.dcmread(src + "/" + name)
    after = pydicom.dcmread(dst + "/" + target)
    want = accession or str(before.StudyInstanceUID)
    if after.PatientID != want:
        print("FAILED: %s has Patient ID %r, not %r" % (target, after.PatientID, want)); ok = False
    del after.PatientID
    if "AccessionNumber" in before and not accession:
        del before.AccessionNumber
    if accession:
        before.AccessionNumber = accession
    if "PatientID" in before:
        del before.PatientID
    for e in before:
        if e.tag == 0x7FE00010:
            same = e.value == after[e.tag].value
        else:
            same = e.tag in after and after[e.tag].value == e.value
        if not same:
            print("FAILED: %s changed %s" % (target, e.tag)); ok = False
    if len([e for e in after if e.tag not in before]) != 0:
        print("FAILED: %s gained %s" % (target, [str(e.tag) for e in after if e.tag not in before])); ok = False
    print("%s: Patient ID %s, data set otherwise the same" % (target, want))
d = pydicom.dcmread(dst + "/DICOMDIR")
print("DICOMDIR records:", [r.DirectoryRecordType for r in d.DirectoryRecordSequence])
sys.exit(0 if ok else 1)
PY
echo "screenshots: $shots/open_folder_*.png"
