#!/usr/bin/env bash
# End to end under Xvfb, with real input (xdotool): what the program does not take is told on
# the screen. The program's own file set at start-up is the example CT; then three folders made
# by make_refusal_cases.py, each opened with File > "open folder" and answered No:
# 1. refused: seven files of transfer syntaxes the program does not read. The error box gives
#    the file set's last error; the log beside the program names all seven.
# 2. long_ds: six slices whose decimal strings have 18 and 19 characters. One stack of six
#    (not one per image), drawn with the markers of an axial plane turned a degree (RA AL LP PR).
# 3. tilted: eight slices of a gantry tilted 15 degrees. One stack; its context menu's Tools
#    offer no MPR item, and the tool bar's hint line shows the engine's reason.
# Screenshots: screenshots/refusals_*.png. Fails without Xvfb, xdotool, import or pydicom.
set -euo pipefail
out=$(cd "$1" && pwd)  # $2: the dicom_dump tool
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
mkdir -p "$shots"
rm -f "$shots"/refusals_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work"
/usr/bin/python3 "$source_dir/engine/tests/make_volume.py" "$work/made" --example 4
mkdir -p "$work/DATA/CT"
for k in 0 1 2 3; do mv "$work/made/example/$(printf 'e%03d.dcm' $k)" "$work/DATA/CT/$(printf 'CT%04d' $((k + 1)))"; done
rm -rf "$work/made"
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
/usr/bin/python3 "$source_dir/app/main/tests/make_refusal_cases.py" "$work/cases"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; import -window root "$shots/refusals_failure.png" || true; exit 1; }
shot() { shot_settled "$shots/refusals_\$1.png"; echo "$shots/refusals_\$1.png"; }
log="$work/log"
# The engines' overlay dump: each picture drawn replaces it.
export PIXTRANE_OVERLAY_DUMP="$work/overlay.txt"
vistrel_start_up "\$log" "$work/err" none
wait_for_line "ready: images 4;" "\$log" || fail "the program's own stack is not ready"
win=\$(find_window "^Vistrel")
[ -n "\$win" ] || fail "no main window"
# File > "open folder" with the folder typed into the folder dialog.
open_folder() {
  local dialog
  open_button_menu File file "\$log" || fail "the File menu did not open"
  choose_menu_item "\$log" file "open folder" || fail "no item open folder"
  dialog=\$(find_window "Select Folder")
  [ -n "\$dialog" ] || fail "no folder dialog"
  wait_until has_focus "\$dialog" || fail "the folder dialog did not take the keyboard"
  xdotool type --delay 20 "\$1"
  xdotool key Return
}
# No to saving the folder's DICOMDIR, then the end of the opening (a navigator, which several
# stacks would bring, fails the step).
answer_no() {
  local question nav
  question=\$(find_window "^Warning")
  [ -n "\$question" ] || fail "no question to save the folder's DICOMDIR"
  answer_box "\$question" n || fail "the question did not take the keyboard or stayed"
  nav=\$(find_window "DICOMDIR Navigator" "" "\$vistrel_pid" "^opening ended: \$1;" "\$log")
  [ -z "\$nav" ] || fail "a navigator came: the folder gave more than one stack"
}
picture() {
  wait_until grep -q "^stack \$1 picture: " "\$log" || return 1
  set -- \$(grep "^stack \$1 picture: " "\$log" | tail -n 1 | cut -d' ' -f4-)
  [ \$# -ge 4 ] || return 1
  echo \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))
}

# 1. Refused files only: the error box names them.
open_folder "$work/cases/refused"
box=\$(find_window "^Error")
[ -n "\$box" ] || fail "no error box"
wait_for_line "^message box: Error: " "\$log" || fail "the box was not reported"
shot box >/dev/null
said=\$(grep "^message box: Error: " "\$log" | tail -n 1)
echo "\$said"
# The box gives the file set's last error; the log beside the program names all seven.
grep -qF "DICOMDIR Initialization Error." <<<"\$said" || fail "the box does not say \"DICOMDIR Initialization Error.\""
grep -q "Unsupported representation type (1.2.840.10008.1.2.4.[89]0)" <<<"\$said" || fail "the box gives no reason"
! grep -qF "left out" <<<"\$said" || fail "the box lists the files left out"
named=\$(grep -o "j[2l][ks]_[1-7].dcm" "$work/DicomkDirErrors.log" | sort -u | wc -l)
[ "\$named" = 7 ] || fail "the log names \$named files, not 7"
answer_box "\$box" Return || fail "the error box did not take Return"

# 2. Decimal strings of 18 and 19 characters: one stack of six, with its markers.
open_folder "$work/cases/long_ds"
answer_no 2
wait_for_line "ready: images 6;" "\$log" || fail "no stack of six images"
wait_until eval 'grep -q "^L: RA\$" "$work/overlay.txt" && grep -q "^T: AL\$" "$work/overlay.txt"' ||
  fail "no orientation markers RA and AL: \$(grep -E '^[LTRB]: ' "$work/overlay.txt" | tr '\n' ' ')"
shot long_ds >/dev/null

# 3. The tilted gantry: no MPR item in Tools; the tool bar's hint line tells why.
open_folder "$work/cases/tilted"
answer_no 3
wait_for_line "ready: images 8;" "\$log" || fail "no stack of eight images"
wait_until grep -q "no reconstruction: slice 2 is shifted 1.34 mm across the normal" "$work/err" ||
  fail "the engine gave no reason"
stack=\$(grep "ready: images 8;" "\$log" | tail -n 1 | cut -d' ' -f2)
at=\$(picture \$stack) || fail "the stack's picture has no reported place"
shot tilted >/dev/null
open_context_menu \$at stack "\$log" || fail "the stack's menu did not open"
found=\$(menu_item_index "\$log" stack Tools) || fail "no Tools in the stack's menu"
menus=\$(popup_windows)
for _ in \$(seq 1 \${found%%\$'\t'*}); do xdotool key Tab; sleep 0.15; done
xdotool key Return
wait_for_line "^menu stack/Tools: " "\$log" || fail "Tools did not open"
tools_items=\$(grep "^menu stack/Tools: " "\$log" | tail -n 1)
echo "\$tools_items" | grep -q "MPR" && fail "Tools offers a reconstruction the engine refused: \$tools_items"
shot tools
menus=\$(popup_windows)
xdotool key Escape
sleep 0.2
xdotool key Escape
wait_until windows_closed "\$menus" || fail "the menus did not close"
echo "refusals told"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -i "pixtrane: no reconstruction" "$work/err" >&2 || true
[ "$rc" = 0 ] || { tail -n 40 "$work/err" >&2; tail -n 20 "$work/log"; exit 1; }
echo "screenshots: $shots/refusals_*.png"
