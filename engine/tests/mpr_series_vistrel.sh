#!/usr/bin/env bash
# End to end under Xvfb: a secondary MPR series made in Vistrel.exe. A session with a host
# (Fetchbay.dll) whose first patient's shown study is a CT volume of known geometry (make_volume.py
# --host: 48 axial slices of 56 x 64, 0.7 x 0.8 mm, 1.25 mm apart), with [SECONDARY MPR SERIES]
# and [KEY IMAGES] on. With real input the user presses the stack window's "3D" button, opens the
# context menu, chooses "Create Secondary MPR Series" and Next in its dialog with the proposed
# slab. The new series' tile appears in the study box; the key-object saver (Markstow.exe) stores
# its slices in the host; each stored slice passes dciodvfy and reads in pydicom with the Image
# Position and Orientation of the reformat (the coronal plane the reconstruction starts with,
# stepped across the volume by the dialog's spacing) within 0.01 mm, and its pixels equal a scipy
# resampling of the volume within one unit; the new tile opens the series (14 images). Screenshots: screenshots/mpr_series_*.png. Fails without Xvfb, xdotool,
# import, convert or dciodvfy.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store, $3: dicom_dump; $4: "explore" stops at the menu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert compare
command -v dciodvfy >/dev/null || { echo "no dciodvfy (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$shots"
work=$(mktemp -d)
if [ "${4:-run}" = explore ] || [ -n "${VISTREL_KEEP_WORK:-}" ]; then echo "work: $work"; else trap 'rm -rf "$work"' EXIT; fi
copy_vistrel "$out" "$work" Fetchbay.dll Markstow.exe Uidsmith.dll
session=4343
"$2" "$work/host" $session
# The first patient's second study (the one the host shows first) becomes the volume.
study=1.2.826.0.1.3680043.10.511.1.2
rm -rf "$work/host/PAT1/ST2" "$work/host/PAT1/DICOMDIR"
/usr/bin/python3 "$source_dir/engine/tests/make_volume.py" "$work/host/PAT1/ST2" --host HOSTPID1 "Alpha^Ann" \
  $study $study.1
cp -r "$work/host/PAT1/ST2" "$work/volume"
"$3" --build "$work/host/PAT1" >/dev/null
mkdir -p "$work/keytemp" "$work/mprtemp"
# The English module, as the shipped ini names it: the tiles' colours.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n[SECONDARY MPR SERIES]\nAllow=1\nTempDIR=%s\nLogFile=%s\n[USER]\nRealName=Test^Reader\n' \
    "$work/host" "$work/keytemp" "$work/mprtemp" "$work/mpr.log"; } >"$work/Vistrel.ini"
printf '[HOST]\nStoreFolder=%s\n' "$work/host" >"$work/Markstow.ini"
unset VISTREL_HOST_STORE
rm -f "$shots"/mpr_series_*.png
screen_lsan
mode=${4:-run}

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; exit 1; }
# Once the screen has settled after the step's own event.
shot() { shot_settled "$shots/mpr_series_\$1.png"; echo "$shots/mpr_series_\$1.png"; }
# pixels that differ in a region WxH+X+Y of two screenshots
changed() {
  convert "\$1" -crop "\$3" +repage "$work/changed_a.png"
  convert "\$2" -crop "\$3" +repage "$work/changed_b.png"
  local n
  n=\$(compare -metric AE "$work/changed_a.png" "$work/changed_b.png" null: 2>&1 || true)
  echo "\${n%% *}"
}
above() { awk -v a="\$1" -v b="\$2" 'BEGIN { exit !(a + 0 > b + 0) }'; }
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
wait_until grep -q "ready: images 48" "$work/log" || { shot start >/dev/null; fail "the volume's stack is not shown"; }
win=\$(find_window "^Vistrel")
stack=\$(grep "ready: images 48;" "$work/log" | tail -n 1 | cut -d' ' -f2)
set -- \$(grep "^stack \$stack picture: " "$work/log" | tail -n 1 | cut -d' ' -f4-)
[ \$# = 4 ] || fail "the volume's picture has no reported place"
at="\$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))"
shot stack >/dev/null
# The plane reports its window as it starts.
windows=\$(lines_of "^stack \$stack window: " "$work/log")
click_button 3D "$work/log" || fail "the program reported no button 3D"
wait_lines_above "\$windows" "^stack \$stack window: " "$work/log" || fail "no reconstruction started"
shot mpr >/dev/null
# The context menu over the picture, its item "Create Secondary MPR Series".
open_context_menu \$at stack "$work/log" || fail "the context menu did not open"
shot menu >/dev/null
choose_menu_item "$work/log" stack "Create Secondary MPR Series" || fail "no item Create Secondary MPR Series"
[ -n "\$(find_window "Secondary MPR Series Creation")" ] || fail "no secondary MPR series dialog"
wait_for_line "^button MprNext: " "$work/log" \$pid || fail "the dialog reported no button Next"
dialog=\$(shot dialog)
# The dialog opens centred on the screen (843 x 412 at 219, 306).
n=\$(changed "$shots/mpr_series_mpr.png" "\$dialog" 780x360+239+346)
echo "pixels the dialog changed: \$n"
above "\$n" 50000 || fail "no secondary MPR series dialog (\$dialog)"
[ "$mode" = explore ] && exit 0
tiles_before=\$(shot tiles_before)
# Next with the proposed slab: the whole coronal extent in 14 slices.
click_button MprNext "$work/log" || fail "the program reported no button Next"
wait_until grep -q "The task was finished successfully." "$work/mpr.log" 2>/dev/null ||
  { shot failed >/dev/null; fail "the series was not made"; }
# The saver stores the 14 slices in the host.
wait_until eval '[ "\$(ls "$work"/host/PAT1/KEYOBJ 2>/dev/null | wc -l)" = 14 ]' || fail "the saver did not store 14 slices"
# The new tile where the program reports it as its box opens again: the box's tile that is not
# where the volume's tile was at start.
volume_tile=\$(grep "^tile selected: stack " "$work/log" | head -n 1 | cut -d' ' -f4,5)
new_tile() {
  grep "^study box [0-9]*: .*; open; tiles: .* | " "$work/log" | tail -n 1 | sed 's/.*; tiles: //; s/;.*//' |
    sed 's/ | /\n/g' | grep -v "^\$volume_tile " | head -n 1
}
wait_until eval '[ -n "\$(new_tile)" ]' || fail "no new tile reported in the study box"
after=\$(shot tile)
# The study box shows a second tile below the volume's: its white panels light the grey there.
n=\$(changed "\$tiles_before" "\$after" 460x140+30+300)
echo "studies panel pixels changed below the first tile: \$n"
above "\$n" 20000 || fail "no new tile in the study box (\$after)"
# The new tile opens the new series in a stack window.
set -- \$(new_tile)
xdotool mousemove \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 )) click 1
wait_until grep -q "ready: images 14" "$work/log" || { shot open_failed >/dev/null; fail "the new series did not open with 14 images"; }
shot opened >/dev/null
kill -9 \$pid
trap - EXIT
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -v XDG_RUNTIME "$work/err" >&2 || true
echo "exit code $rc"; tail -n 20 "$work/log"
[ "$rc" = 0 ] || { cat "$work/mpr.log" 2>/dev/null || true; exit 1; }

# The stored slices: dciodvfy, the geometry of the reformat and its pixels against scipy.
/usr/bin/python3 "$source_dir/engine/tests/mpr_series_stored_check.py" "$work/volume" "$work/host/PAT1" 14
echo "screenshots: $shots/mpr_series_*.png"
