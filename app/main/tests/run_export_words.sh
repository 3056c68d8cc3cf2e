#!/usr/bin/env bash
# End to end under Xvfb with real input (xdotool): export and print as a user meets them. A copy
# of the program started from its own folder beside a generated CT of 40 slices whose patient is
# "Trial^Volume Patient", with a home folder that has no Pictures or Documents folder. On image
# 20 under a window set with the VOI tool: the picture dialog's proposed name lands in the home folder as
# "..._19.jpg", the index of the image shown (never the program's folder or the root); the series export's job
# document tells no window and no band, and its pictures take the images' own window (compared
# with pydicom under it) in a folder named "..._TrialVolume_Patient_..."; the film dialog, without a pictures or documents folder, has no folder to propose and a full path typed into it is used as written; a
# film onto a full disk (a 64 KiB tmpfs, when this runs as root) shows the reason; the print
# dialog keeps OK off while "PDF file" has no name, then prints; a text annotation's editor is
# named for it and takes what is typed at once. Screenshots, each with the message line cut out
# as *_line.png: screenshots/export_words_*.png (export_words_twm_*.png under twm).
# With --window-manager the same runs under twm, so that focus and titles are those a desktop
# gives: twm manages the program's window for the whole run, and the stack's context menu, which
# opens under the pointer, is on the screen (drawn, with its sub-menu, in
# export_words_twm_stack_menu.png), not only reported.
# Fails without Xvfb, xdotool, import, convert, ffprobe or (with --window-manager) twm:
# scripts/install-deps.sh installs them.
#   run_export_words.sh OUT DICOM_DUMP [--window-manager]
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert ffprobe
wm=""
if [ "${3:-}" = --window-manager ]; then
  screen_require twm
  wm=twm
fi
prefix=export_words${wm:+_$wm}
mkdir -p "$shots"
work=$(mktemp -d)
full=""
cleanup() {
  [ -n "$full" ] && umount "$full" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
copy_vistrel "$out" "$work" Uidsmith.dll Snapsheaf.exe InfoScreen.ini VOIPresets.ini
/usr/bin/python3 "$source_dir/app/main/tests/make_ct_stack.py" "$work/DATA" 40 256 "Trial^Volume Patient"
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
mkdir -p "$work/home"
# Series pictures at the images' own size, so each compares with a pydicom rendering.
printf '[EXPORT JPEG SERIES]\nUseDicomResolution=1\nMinSize=0\n' >"$work/VistrelBase.ini"
# A full disk for the film, when this user may mount one.
if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  full="$work/full"
fi
# This run's screenshots of an earlier run go; the names of the run under twm begin as the plain
# run's do, and that run may be going on beside this one.
if [ -n "$wm" ]; then
  find "$shots" -maxdepth 1 -name "${prefix}_*.png" -delete
else
  find "$shots" -maxdepth 1 -name "${prefix}_*.png" ! -name "${prefix}_twm_*" -delete
fi
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
export HOME="$work/home"
fail() { echo "FAILED: \$*" >&2; import -window root "$shots/${prefix}_failed.png" || true; exit 1; }
if [ -n "$wm" ]; then
  # A small window manager that places windows where they ask and gives the focus by click. Its
  # fonts are "fixed", which every X server has built in: without the core font packages its
  # default "variable" is missing and twm ends at once, leaving the run without a manager.
  printf 'RandomPlacement\nUsePPosition "on"\nNoTitleFocus\n' >"$work/twmrc"
  for font in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do
    printf '%s "fixed"\n' "\$font" >>"$work/twmrc"
  done
  LC_ALL=C twm -f "$work/twmrc" 2>"$work/twm.err" &
  twm_pid=\$!
  # It manages the screen once it has made its own windows on the root (it selects the root's
  # redirection before): the program's windows come after that.
  twm_windows() { xwininfo -root -children 2>/dev/null | grep -q "^ *0x"; }
  wait_until eval 'twm_windows || process_ended \$twm_pid'
  twm_windows && ! process_ended \$twm_pid || { cat "$work/twm.err" >&2; fail "twm did not start"; }
fi
# The whole screen, and the main window's message line at its foot; with "settled", once the
# screen has stopped changing.
shot() {
  if [ "\${2:-}" = settled ]; then
    shot_settled "$shots/${prefix}_\$1.png"
  else
    import -window root "$shots/${prefix}_\$1.png"
  fi
  local id geometry
  id=\$(find_window "^Vistrel\$" 5)
  eval "\$(xdotool getwindowgeometry --shell "\$id")"
  convert "$shots/${prefix}_\$1.png" -crop "\${WIDTH}x28+\${X}+\$((Y + HEIGHT - 28))" +repage \
    "$shots/${prefix}_\$1_line.png"
}
wait_log() { wait_for_line "\$1" "$work/log" "\$vistrel_pid" "\${2:-300}"; }
open_dialog() {
  click_button "\$1" "$work/log" || fail "the program reported no button \$1"
  dialog=\$(find_window "\$2")
  [ -n "\$dialog" ] || fail "no dialog \$2"
  # Shown and active: its controls take the clicks and the keys.
  wait_until has_focus "\$dialog" || fail "the dialog \$2 did not take the keyboard"
}
in_dialog() { xdotool mousemove --window "\$dialog" "\$1" "\$2" click 1; }
closed() {
  local name="\$1"
  wait_until eval '[ -z "\$(xdotool search --onlyvisible --name "\$name" 2>/dev/null || true)" ]'
}

# Each pop-up window that came since before_menu.png was taken (open menus; its pop-ups in
# popups_before) shows what it draws: most of its pixels in the screenshot \$1 differ from the
# screen before; a window that closed or was never drawn leaves the picture below. There are at
# least \$2 of them.
menus_drawn() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW changed n=0
  shot "\$1" settled
  for id in \$(comm -13 <(printf '%s\n' "\$popups_before") <(popup_windows)); do
    eval "\$(xdotool getwindowgeometry --shell "\$id")"
    convert "$work/before_menu.png" -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "$work/menu_before.png"
    convert "$shots/${prefix}_\$1.png" -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "$work/menu_after.png"
    changed=\$(compare -metric AE "$work/menu_before.png" "$work/menu_after.png" null: 2>&1 || true)
    [ "\${changed%% *}" -gt \$((WIDTH * HEIGHT / 2)) ] 2>/dev/null ||
      fail "the menu window \$id at \$X \$Y shows nothing of its own (\$changed of \$((WIDTH * HEIGHT)) pixels changed)"
    n=\$((n + 1))
  done
  [ "\$n" -ge "\$2" ] || fail "\$n menu windows on the screen, not \$2"
  echo "menus on the screen: \$n, drawn"
}

vistrel_start_up "$work/log" "$work/err" none
if [ -n "$wm" ]; then
  # The program's window sits in twm's frame, not on the root: twm manages it.
  main=\$(find_window "^Vistrel\$" 5)
  parent=\$(xwininfo -tree -id "\$main" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  root=\$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "\$parent" ] && [ "\$parent" != "\$root" ] || fail "twm does not manage the program's window"
fi
wait_log "ready: images 40" || fail "the CT's stack of 40 images is not ready"
read -r _ _ _ px py pw ph <<<"\$(grep " picture: " "$work/log" | tail -n 1)"
# Image 20: nineteen steps of the wheel over the picture.
xdotool mousemove \$((px + pw / 2)) \$((py + ph / 2))
# The turns a hand's pace apart.
for i in \$(seq 1 19); do xdotool click 5; sleep 0.05; done
wait_log "image: 20;" || fail "the stack did not reach image 20"
# A window of the user's own: the context menu's Tools > VOI, then a drag over the picture.
# The menu opens under the pointer, and is on the screen as reported: once the keys have walked
# it to Tools and its sub-menu shows, both menus are drawn over the picture.
popups_before=\$(popup_windows)
import -window root "$work/before_menu.png"
menus=\$(grep -c "^menu stack: " "$work/log" || true)
xdotool click 3
wait_until eval '[ "\$(grep -c "^menu stack: " "$work/log" || true)" -gt "\$menus" ]' || fail "the stack's menu did not open"
wait_until menu_shown || fail "the stack's menu is reported but not on the screen"
if [ -n "$wm" ]; then
  # As the pointer leaves the program's window for the menu, twm moves the focus from that
  # window (the click gave it the focus) to the window under the pointer (PointerRoot, X's
  # window 1), at a moment that races with the menu's keyboard grab. Both steps once more now
  # that the menu holds the keyboard, so that each run meets that order.
  xdotool windowfocus "\$main"
  xdotool windowfocus 1
fi
choose_menu_item "$work/log" stack "Tools" "VOI" 'menus_drawn stack_menu 2' || fail "no VOI tool in the menu"
windows=\$(grep -c " window: centre " "$work/log" || true)
xdotool mousemove \$((px + pw / 2)) \$((py + ph / 2))
drag_by \$((px + pw / 2)) \$((py + ph / 2)) 12 -10
wait_until eval '[ "\$(grep -c " window: centre " "$work/log" || true)" -gt "\$windows" ]' || fail "the drag set no window"

# 1. The picture with the proposed name: in the home folder, named for image 20.
open_dialog BMP "^export to image\$"
# The dialog came after the drag's moves, served in turn: the last window reported is the drag's.
read -r _ _ _ _ centre _ width _ <<<"\$(grep " window: centre " "$work/log" | tail -n 1 | tr -d ';')"
[ "\$centre \$width" != "40 400" ] || fail "the window is still the file's"
echo "window on the screen: centre \$centre width \$width"
shot picture_dialog
in_dialog 287 387  # Ok
closed "^export to image\$" || fail "the picture dialog did not close"
jpeg_written() { [ -n "\$(find "$work/home" -maxdepth 1 -name '*.jpg' | head -n 1)" ]; }
wait_until jpeg_written || true
shot picture_written
picture=\$(find "$work/home" -maxdepth 1 -name '*.jpg' | head -n 1)
[ -n "\$picture" ] || fail "no picture in the home folder (\$(ls "$work/home"))"
case "\$(basename "\$picture")" in *_19.jpg) ;; *) fail "the picture of image 20 is named \$(basename "\$picture")";; esac
[ -z "\$(find "$work" -maxdepth 1 -name '*.jpg')" ] || fail "a picture landed in the program's folder"
[ ! -e "/\$(basename "\$picture")" ] || fail "a picture landed in the root"
echo "picture: \$picture"

# 2. The series as JPEG: "Series Images", Ok; the job folder lies in the home folder too.
open_dialog BMP "^export to image\$"
in_dialog 60 90  # Series Images
shot series_dialog settled
in_dialog 287 387  # Ok
closed "^export to image\$" || fail "the series dialog did not close"
shot series_started
document=""
job_document() {
  document=\$(find "$work/home" -mindepth 2 -maxdepth 2 -name JobDocument.xml | head -n 1)
  [ -n "\$document" ]
}
wait_until job_document || true
[ -n "\$document" ] || fail "no job document"
job=\$(dirname "\$document")
case "\$(basename "\$job")" in *_TrialVolume_Patient_*) ;; *) fail "the job folder is named \$(basename "\$job")";; esac
series_done() { [ "\$(find "\$job" -name '*.jpg' | wc -l)" -ge 40 ] && ! pgrep -f "Snapsheaf.exe \$document" >/dev/null; }
wait_until series_done || true
sleep 1.5  # the message line's look at the ended program comes every half second
shot series_done
/usr/bin/python3 - "\$document" "\$job/list.json" <<'PY' || fail "the series list"
import json, os, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
image = root.find("Image")
assert sorted(image.attrib) == ["format", "paint", "quality", "view_info"], image.attrib
folder, entries = os.path.dirname(sys.argv[1]), []
for stack in root.iter("Stack"):
    assert sorted(stack.attrib) == ["columns", "guid", "rows"], stack.attrib
    for i, frame in enumerate(stack.iter("Frame")):
        entries.append({"picture": os.path.join(folder, "1_001_%04d.jpg" % (i + 1)), "dicom": frame.get("file_id"),
                        "frame": 0, "overlay": image.get("view_info") == "True"})
json.dump(entries, open(sys.argv[2], "w"))
print("series: %d pictures under the images' own window, no window or band in the document" % len(entries))
PY
/usr/bin/python3 "$source_dir/outside/snapsheaf/tests/check_pictures.py" "\$job/list.json" >"$work/check.txt" ||
  { cat "$work/check.txt"; fail "the series pictures differ from pydicom's under the images' window"; }
tail -n 1 "$work/check.txt"
# The screen's picture of image 20 beside the series picture of image 20.
import -window root -crop "\${pw}x\${ph}+\${px}+\${py}" +repage "$work/screen20.png"
convert "$work/screen20.png" \( "\$job/1_001_0020.jpg" -resize "x\${ph}" \) +append \
  "$shots/${prefix}_series_beside_screen.png"

# The film: no pictures or documents folder, so no folder is proposed; the path typed, beside
# the picture, is used as written.
open_dialog AVI "^export to AVI\$"
shot film_dialog
in_dialog 100 59
xdotool key ctrl+a
xdotool type --delay 10 "$work/home/film.avi"
in_dialog 287 247  # Ok
closed "^export to AVI\$" || fail "the film dialog did not close"
film_frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "\$1" 2>/dev/null; }
film_written() {
  film=\$(find "$work/home" -maxdepth 1 -name '*.avi' | head -n 1)
  [ -n "\$film" ] && [ "\$(film_frames "\$film")" = 40 ]
}
wait_until film_written || true
shot film_written
[ -n "\$film" ] || fail "no film in the home folder"
frames=\$(film_frames "\$film")
echo "film: \$film, \$frames frames"
[ "\$frames" = 40 ] || fail "the film has \$frames frames"

# 7. A film onto a full disk says why.
if [ -n "$full" ]; then
  open_dialog AVI "^export to AVI\$"
  in_dialog 100 59
  xdotool key ctrl+a
  xdotool type --delay 10 "$full/full.avi"
  in_dialog 287 247  # Ok
  box=\$(find_window "Error")
  [ -n "\$box" ] || fail "no error box for the full disk"
  shot film_full_disk settled
  xdotool key Escape
  closed "^export to AVI\$" || xdotool key Escape
  echo "full disk: the error box was shown"
fi

# 3. The print dialog: "PDF file" without a name keeps OK off and says so; a name prints.
click_button Print "$work/log" || fail "the program reported no button Print"
dialog=\$(find_window "^Print\$")
[ -n "\$dialog" ] || fail "no print dialog"
wait_until has_focus "\$dialog" || fail "the print dialog did not take the keyboard"
shot print_empty settled
# Return with OK off leaves the dialog up: the name typed next goes into it and prints (a dialog
# that closed would print nothing).
xdotool key --window "\$dialog" Return
[ -n "\$(xdotool search --onlyvisible --name '^Print\$' 2>/dev/null || true)" ] || fail "OK took an empty PDF file name"
xdotool key --window "\$dialog" Tab
xdotool type --delay 20 "$work/home/printed.pdf"
shot print_named settled
xdotool key Return
wait_until test -s "$work/home/printed.pdf" || true
[ "\$(head -c 5 "$work/home/printed.pdf")" = "%PDF-" ] || fail "no PDF"
shot printed settled
echo "pdf: \$(stat -c %s "$work/home/printed.pdf") bytes"

# 6. A text annotation: the Measurement tool, "Text", a click on the picture; what is typed at
# once, without a click into the field, is the annotation's text.
menu() {
  local before
  before=\$(grep -c "^menu stack: " "$work/log" || true)
  xdotool mousemove \$((px + pw / 2)) \$((py + ph / 2)) click 3
  wait_until eval '[ "\$(grep -c "^menu stack: " "$work/log" || true)" -gt "\$before" ]' || fail "the stack's menu did not open"
}
menu
choose_menu_item "$work/log" stack "Tools" "Measurement" || fail "no Measurement tool in the menu"
menu
choose_menu_item "$work/log" stack "Text" || fail "no Text measurement in the menu"
tx=\$((px + pw / 4)); ty=\$((py + ph / 4))
xdotool mousemove \$tx \$ty click 1
editor=\$(find_window "^text annotation\$")
[ -n "\$editor" ] || fail "no editor named for the annotation"
import -window root -crop "300x120+\$tx+\$ty" +repage "$work/before_text.png"
xdotool type --delay 40 "typed at once"
shot annotation_typed settled
xdotool key Return
closed "^text annotation\$" || fail "the annotation editor did not close"
shot annotation_done settled
import -window root -crop "300x120+\$tx+\$ty" +repage "$work/after_text.png"
changed=\$(compare -metric AE "$work/before_text.png" "$work/after_text.png" null: 2>&1 || true)
echo "annotation: \$changed pixels changed where the text went"
[ "\${changed%% *}" -gt 50 ] 2>/dev/null || fail "the typed text is not on the picture (\$changed pixels changed)"
[ -z "$wm" ] || ! process_ended \$twm_pid || fail "twm ended during the run"
kill -9 \$vistrel_pid 2>/dev/null || true
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -v XDG_RUNTIME "$work/err" >&2 || true
[ "$rc" = 0 ] || { echo "exit code $rc; output:"; cat "$work/log"; }
echo "screenshots: $shots/${prefix}_*.png"
[ "$rc" = 0 ]
