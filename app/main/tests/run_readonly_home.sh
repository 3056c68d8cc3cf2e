#!/usr/bin/env bash
# End to end under Xvfb: a session with a host (Fetchbay.dll over a host store) started by a user
# whose home is read-only (a kiosk account) and who has no XDG folders set: the program has no
# state folder, and shows the host's stack as anywhere else, drawn by its engine. The home is a
# read-only tmpfs in a mount namespace of the run's own (unshare -m); where none can be made the
# test is skipped. Then the stand-alone program under the same home, driven through File >
# "open folder" to a writable folder of two scans and answered Yes: the save, which needs its
# writers' journal, is refused in a box that names the state folder it could not make, and the
# folder holds every byte, name and stamp it held before (no DICOMDIR, no temporary, no hidden
# file). Screenshots: screenshots/readonly_home_stack.png, readonly_home_alone.png (before the
# save), readonly_home_save_refused.png.
# Fails without Xvfb, xdotool, import or pydicom's test files.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store, $3: dicom_dump (builds the stand-alone file set)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
if ! unshare -m true 2>/dev/null && ! unshare -rm true 2>/dev/null; then
  echo "SKIPPED: no mount namespace can be made here (unshare -m), so no read-only home" >&2
  exit 77
fi
mkdir -p "$shots"
rm -f "$shots"/readonly_home_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
session=4242
copy_vistrel_with_host "$out" "$2" "$work" $session
# The stand-alone program in a folder of its own, with its own file set (as run_open_folder.sh).
alone="$work/alone"
mkdir -p "$alone"
copy_vistrel "$out" "$alone"
/usr/bin/python3 "$source_dir/tests/tools/make_viewer_fileset.py" "$alone/DATA" >/dev/null
"$3" --build "$alone/DATA" >/dev/null
mv "$alone/DATA/DICOMDIR" "$alone/DICOMDIR"
mv "$alone/DATA"/* "$alone/" && rmdir "$alone/DATA"
# The user's writable folder the save is asked to write into: two real scans.
files=/usr/lib/python3/dist-packages/pydicom/data/test_files
[ -f "$files/CT_small.dcm" ] || { echo "no pydicom test files (scripts/install-deps.sh installs them)" >&2; exit 1; }
scans="$work/scans"
mkdir -p "$scans/sub"
cp "$files/CT_small.dcm" "$scans/ct.dcm"
cp "$files/MR_small.dcm" "$scans/sub/mr.dcm"
# Every entry below the folder (hidden ones too) with its kind, size, modification time and
# checksum.
listing() {
  (cd "$scans" && find . -mindepth 1 -printf '%p %y %s %T@\n' | sort
   find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
listing >"$work/scans_before"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
# The home: a read-only tmpfs over a folder of the run's own, in this namespace only.
mkdir -p "$work/home"
mount -t tmpfs -o ro,mode=0755 none "$work/home" || { echo "SKIPPED: cannot mount a read-only home" >&2; exit 77; }
touch "$work/home/probe" 2>/dev/null && { echo "FAILED: the home is writable" >&2; exit 1; }
export HOME="$work/home"
unset XDG_STATE_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; exit 1; }
# The program's own processes from this folder end with the run.
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe; do pids_of_program "$work/\$exe"; done
}
trap 'kill -9 \$(programs_left) 2>/dev/null || true' EXIT
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
# The first stack of the host's patient, drawn by its engine from the host's file.
wait_until grep -q "ready: images" "$work/log" 2>/dev/null || fail "no stack shown"
# Nothing was made in the home.
[ -z "\$(ls -A "$work/home")" ] || fail "the read-only home holds something"
shot_settled "$shots/readonly_home_stack.png"
kill -9 \$pid
# Its engine ends with it: the stand-alone program's run is its own.
wait_until eval '[ -z "\$(programs_left)" ]' || fail "the session's programs stayed"

# A save that needs its journal: File > "open folder" to the scans, answered Yes.
cd "$alone"
trap 'kill -9 \$(programs_left) 2>/dev/null || true' EXIT
vistrel_start_up "$work/alone_log" "$work/alone_err" optional || fail "the stand-alone program did not start"
trap 'vistrel_report_end \$?; kill -9 \$vistrel_pid 2>/dev/null || true' EXIT
shot_settled "$shots/readonly_home_alone.png"
open_button_menu File file "$work/alone_log" || { import -window root "$shots/readonly_home_no_menu.png"; fail "the File menu did not open"; }
choose_menu_item "$work/alone_log" file "open folder" || fail "no item open folder"
dialog=\$(find_window "Select Folder")
[ -n "\$dialog" ] || fail "no folder dialog"
wait_until has_focus "\$dialog" || fail "the folder dialog did not take the keyboard"
xdotool type --delay 20 "$scans"
xdotool key Return
question=\$(find_window "^Warning")
[ -n "\$question" ] || fail "no save question"
answer_box "\$question" y || fail "the save question did not take Yes"
box=\$(find_window "^Error" "" "\$vistrel_pid")
[ -n "\$box" ] || { import -window root "$shots/readonly_home_no_refusal.png"; fail "no refusal box"; }
wait_until has_focus "\$box" || fail "the refusal box did not take the keyboard"
shot_settled "$shots/readonly_home_save_refused.png"
refusal=\$(grep "^message box: Error: " "$work/alone_log" | tail -n 1)
echo "\$refusal"
# The state folder named: the writers' folder below the home's state folder, and the reason.
grep -qF -- "\"$work/home/.local/state/vistrel/writers\": Read-only file system" <<<"\$refusal" ||
  fail "the refusal does not name the state folder it could not make: \$refusal"
answer_box "\$box" Return || fail "the refusal box stayed"
[ -z "\$(ls -A "$work/home")" ] || fail "the read-only home holds something"
INNER
rc=0
# A mount namespace of the run's own: as root directly, else in a user namespace.
if unshare -m true 2>/dev/null; then
  screen_run 1280x1024x24 unshare -m --propagation private bash "$work/inside.sh" || rc=$?
else
  screen_run 1280x1024x24 unshare -rm --propagation private bash "$work/inside.sh" || rc=$?
fi
[ "$rc" = 77 ] && exit 77
grep -v XDG_RUNTIME "$work/err" "$work/alone_err" >&2 || true
echo "exit code $rc"; cat "$work/log" || true
[ "$rc" = 0 ] || cat "$work/alone_log" || true
[ "$rc" = 0 ]
# The refused save wrote nothing: the folder as it was, entry by entry.
listing >"$work/scans_after"
diff "$work/scans_before" "$work/scans_after" || { echo "FAILED: the refused save changed the folder" >&2; exit 1; }
echo "the folder after the refused save: $(grep -c . "$work/scans_before") lines, unchanged"
echo "screenshots: $shots/readonly_home_*.png"
