#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe in a folder of its own with a program ini that names a
# general-tools ini and an advanced-tools ini, over a DICOMDIR of one patient whose name holds
# quotes, ";" and "$(...)". With real input (xdotool): the tools frame shows the two general
# tools (their pictures at the right end of the tool strip); a click on the echo tool and its
# shortcut F5 start tests/tools/argv_echo (in a folder with a blank) with exactly the patient's
# name and the file set's folder, each one argument, and nothing of the name runs; the Tools
# button's menu starts tests/tools/advanced_tool, which reads the DICOMDIR image from the
# mapping (dcmdump reads what it saved) and signals after a second, and the window goes on
# (F5 starts the echo tool again); the manual tool's document opens through xdg-open, whose
# handler is this test's recording script (XDG_CONFIG_HOME, XDG_DATA_HOME, PATH); the scan
# tool's file, which no program takes, brings the error box instead; no tool or opener stays
# behind as a zombie. The program ini names the English language module, which the advanced
# tool receives.
# Two tools have no Icon: "Notes", whose program the desktop does not know, is a button without
# glyph or caption (a tool button carries none), and the pointer resting on it brings its hint
# (its description); "Painter" shows the icon its program's .desktop file names (XDG_DATA_HOME).
# Screenshots: screenshots/external_tools_{frame,menu,after,no_association,hint}.png. Fails
# without Xvfb, xdotool, import, xdg-open or dcmdump.
# Arguments: the output folder, argv_echo, advanced_tool, dicom_dump.
set -euo pipefail
out=$(cd "$1" && pwd)
echo_tool=$2 advanced_tool=$3 dicom_dump=$4
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert xdg-open dcmdump
mkdir -p "$shots"
rm -f "$shots"/external_tools_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Vistrel.ini

# One patient, one CT series of 12 slices; the name is what a hostile file could carry.
name="O'Brien^\"Bob\"; \$(touch pwned) \`id\`"
/usr/bin/python3 - "$work/DATA" "$name" "$source_dir/tests/tools" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
import make_viewer_fileset as m
patient = {"n": 1, "name": sys.argv[2], "id": "PID0001", "birth": "19580214", "sex": "F"}
m.ct_series(sys.argv[1], patient, {"n": 1, "description": "CT chest"}, {"n": 1, "description": "Axial"}, 12, size=256)
PY
"$dicom_dump" --build "$work/DATA" >/dev/null
mv "$work/DATA/DICOMDIR" "$work/DICOMDIR"
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"

# The tools, in folders with blanks; their pictures are squares of a plain colour the checks
# look for, on a white ground (the glyph's bottom-left colour is its transparent one).
mkdir -p "$work/my tools"
cp "$echo_tool" "$work/my tools/argv echo"
cp "$advanced_tool" "$work/my tools/advanced tool"
convert -size 16x16 xc:'#ff8000' -bordercolor white -border 4 BMP3:"$work/echo.bmp"
convert -size 16x16 xc:'#00c0ff' -bordercolor white -border 4 BMP3:"$work/manual.bmp"
convert -size 16x16 xc:'#00c000' -bordercolor white -border 4 BMP3:"$work/scan.bmp"
convert -size 16x16 xc:'#ff00ff' PNG32:"$work/painter.png"
printf 'The manual.\n' >"$work/user manual.txt"
printf '\0\1\2\3\377\376\375' >"$work/scan.dat"
# The modules by their full paths: the tools get the language module as the ini names it.
sed -i "s|^TextDLL=.*|TextDLL=$work/Lingopack_English.dll|; s|^ImagesDLL=.*|ImagesDLL=$work/Lingopack_English.dll|" \
  "$work/Vistrel.ini"
grep -q "^TextDLL=$work/" "$work/Vistrel.ini" || { echo "no [GUI] TextDLL in the shipped Vistrel.ini"; exit 1; }
cat >>"$work/Vistrel.ini" <<INI
[GENERAL TOOLS]
IniFileName=general_tools.ini
[ADVANCED TOOLS]
IniFileName=$work/advanced_tools.ini
INI
cat >"$work/general_tools.ini" <<INI
[Echo]
Description=Echo the patient
ExePath=$work/my tools/argv echo
Icon=$work/echo.bmp
Shortcut=F5
Parameters=patient folder
patient={"--name=", "", "", TAG(0x0010,0x0010), ""}
folder={"-d", "", "", DICOMDIR_PATH, ""}
[Manual]
Description=The user manual
ExePath=$work/user manual.txt
Icon=$work/manual.bmp
[Scan]
Description=A file no program takes
ExePath=$work/scan.dat
Icon=$work/scan.bmp
[Notes]
Description=Notes about the patient
ExePath=$work/my tools/notes keeper
[Painter]
Description=Paints
ExePath=$work/my tools/vistrel-painter
INI
cat >"$work/advanced_tools.ini" <<INI
[Checker]
Description=DICOMDIR checker
Executive=$work/my tools/advanced tool
Enabled=1
INI

# xdg-open's handler of text files: this test's recording script, found on PATH.
mkdir -p "$work/xdg/config" "$work/xdg/data/applications" "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened.txt"\n' "$work" >"$work/bin/record-open"
chmod +x "$work/bin/record-open"
printf '[Desktop Entry]\nType=Application\nName=Record open\nExec=record-open %%f\nMimeType=text/plain;\n' \
  >"$work/xdg/data/applications/record-open.desktop"
printf '[Default Applications]\ntext/plain=record-open.desktop\n' >"$work/xdg/config/mimeapps.list"
# The painter's desktop entry names its icon.
printf '[Desktop Entry]\nType=Application\nName=Painter\nExec=vistrel-painter\nIcon=%s\n' "$work/painter.png" \
  >"$work/xdg/data/applications/vistrel-painter.desktop"
# xdg-open's other ways out (mailcap, mimeopen, a browser) all fail here, whatever the machine
# has installed: it finds no program for the scan.
for stub in run-mailcap mimeopen no-browser; do printf '#!/bin/sh\nexit 1\n' >"$work/bin/$stub"; done
chmod +x "$work/bin"/*
# The echo tool's arguments: the patient's name and the file set's folder, one argument each.
printf '%s\0' "--name=$name" "-d$work/" >"$work/expected"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
export XDG_CONFIG_HOME="$work/xdg/config" XDG_DATA_HOME="$work/xdg/data" XDG_DATA_DIRS="$work/xdg/data"
export PATH="$work/bin:\$PATH"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export BROWSER=no-browser
export VISTREL_ARGV_ECHO_OUT="$work/echo.out" VISTREL_ADVANCED_TOOL_OUT="$work/advanced" VISTREL_ADVANCED_TOOL_MODE=late
vistrel_start_up "$work/log" "$work/err" none
pid=\$vistrel_pid
# The stack in the client area, drawn by its engine.
drawn() {
  import -window root "$work/now.png"
  lit=\$(convert "$work/now.png" -crop 700x750+540+130 +repage -threshold 10% -format '%[fx:mean]' info:)
  awk -v a="\$lit" 'BEGIN { exit !(a > 0.02) }'
}
wait_until drawn || true
win=\$(find_window "^Vistrel")
shot() { import -window root "$shots/external_tools_\$1.png"; }
shot frame
# The tools frame where the program reported it; the close button (X), at the strip's right
# end beside it, uncovered.
set -- \$(grep "^button ToolsFrame: " "$work/log" | tail -n 1)
[ "\$#" = 6 ] || { echo "FAILED: no tools frame reported"; exit 1; }
frame_x=\$3 frame_y=\$4 frame_w=\$5 frame_h=\$6
set -- \$(grep "^button X: " "$work/log" | tail -n 1)
[ "\$#" = 6 ] && { [ \$((\$3 + \$5)) -le "\$frame_x" ] || [ "\$3" -ge \$((frame_x + frame_w)) ]; } || { echo "FAILED: the close button lies under the tools frame"; exit 1; }
echo "close button at \$3 \$4, tools frame from \$frame_x" >>"$work/steps"
# The centre of the square of a colour in the tools frame (its top 60 rows); empty when none.
locate() {
  local g
  g=\$(convert "$shots/external_tools_frame.png" -crop \${frame_w}x60+\$frame_x+\$frame_y +repage -fuzz 8% -fill black \
      +opaque "\$1" -fuzz 0 -trim -format '%w %h %X %Y' info: 2>/dev/null || true)
  set -- \$g
  if [ "\$#" = 4 ] && [ "\$1" -lt 40 ]; then echo "\$((frame_x + \${3#+} + \$1 / 2)) \$((frame_y + \${4#+} + \$2 / 2))"; fi
}
echo_at=\$(locate '#ff8000'); manual_at=\$(locate '#00c0ff'); scan_at=\$(locate '#00c000')
[ -n "\$echo_at" ] && [ -n "\$manual_at" ] && [ -n "\$scan_at" ] || { echo "FAILED: the tools frame shows no tools"; exit 1; }
echo "tools frame: echo at \$echo_at, manual at \$manual_at, scan at \$scan_at" >>"$work/steps"
# The painter's desktop icon; "Notes" stands between the manual and the painter (map order).
painter_at=\$(locate '#ff00ff')
[ -n "\$painter_at" ] || { echo "FAILED: the painter shows no desktop icon"; exit 1; }
set -- \$manual_at \$painter_at
notes_x=\$(((\$1 + \$3) / 2)) notes_y=\$2
# The pointer rests on "Notes": its hint comes up below the pointer, under the button. Hints
# show over the active window with no button held: the program's window gets the input focus,
# as a desktop gives it to the window the user works in (without a window manager a window that
# took the focus before and went leaves it with the root window), and a click on the status
# line comes first, as a user's hand comes to the tools (on a loaded machine the start-up
# question's click was once seen leaving the stack a button held, each move a drag).
xdotool windowfocus --sync \$win 2>/dev/null || xdotool windowfocus \$win
xdotool mousemove 200 1012 click 1
xdotool mousemove \$notes_x \$((notes_y + 200))
# The place under the button as it is without a hint.
shot_settled "$work/before_screen.png" 300x40+\$((notes_x - 20))+\$((notes_y + 20))
convert "$work/before_screen.png" -crop 300x40+\$((notes_x - 20))+\$((notes_y + 20)) +repage "$work/before_hint.png"
# A move, then a rest a moment later: as a hand comes to rest on the button.
rest_on_notes() {
  xdotool mousemove \$notes_x \$notes_y
  sleep 0.2
  xdotool mousemove \$((notes_x + 1)) \$notes_y
}
rest_on_notes
hinted=0
hint_end=\$((SECONDS + \${VISTREL_WAIT_LIMIT%.*}))
for i in \$(wait_steps 0.2); do
  [ "\$SECONDS" -lt "\$hint_end" ] || break
  # No hint after some looks (on a loaded machine the rest was once not taken): the hand moves
  # off the button and comes to rest on it again, as a user does.
  if [ \$((i % 25)) = 0 ]; then
    xdotool mousemove \$notes_x \$((notes_y + 200))
    sleep 0.3
    rest_on_notes
  fi
  import -window root -crop 300x40+\$((notes_x - 20))+\$((notes_y + 20)) "$work/hint.png"
  changed=\$(compare -metric AE "$work/before_hint.png" "$work/hint.png" null: 2>&1 || true)
  if [ "\${changed%% *}" -gt 200 ] 2>/dev/null; then hinted=1; break; fi
  sleep 0.2
done
shot hint
[ "\$hinted" = 1 ] || { echo "FAILED: no hint on the tool without a picture"; exit 1; }
echo "hint of the tool without a picture: shown at \$notes_x \$notes_y" >>"$work/steps"
xdotool mousemove \$notes_x \$((notes_y + 200))
wait_echo() {
  wait_until test -s "$work/echo.out" || true
  cmp -s "$work/echo.out" "$work/expected" || { shot failed; echo "FAILED: \$1 gave:"; tr '\\0' '\\n' <"$work/echo.out"; exit 1; }
  rm -f "$work/echo.out"
  echo "\$1: exact arguments" >>"$work/steps"
}
# The picture's cell becomes the active one, whose image the name comes from (the program
# serves the click before the next one).
xdotool mousemove 860 560 click 1
xdotool mousemove \$echo_at click 1
wait_echo "click on the echo tool"
xdotool mousemove 860 560 click 1
xdotool key F5
wait_echo "shortcut F5"
# The advanced tool from the Tools button's menu, at the place the program reported: the arrow
# at its right end opens it, the first item below the button starts the tool.
set -- \$(grep "^button Tools: " "$work/log" | tail -n 1)
[ "\$#" = 6 ] || { echo "FAILED: no Tools button reported"; exit 1; }
xdotool mousemove \$((\$3 + \$5 - 6)) \$((\$4 + \$6 / 2)) click 1
wait_until menu_shown || { echo "FAILED: the Tools menu did not show"; exit 1; }
menus=\$(popup_windows)
shot_settled "$shots/external_tools_menu.png"
xdotool mousemove \$((\$3 + 20)) \$((\$4 + \$6 + 14)) click 1
wait_until test -s "$work/advanced.txt" || true
[ -s "$work/advanced.txt" ] || { echo "FAILED: the advanced tool did not run"; exit 1; }
# It signals after a second and ends; then the window goes on: F5 starts the echo tool again.
tool=\$(sed -n 's/^pid //p' "$work/advanced.txt")
wait_until process_ended "\$tool" || { echo "FAILED: the advanced tool did not end"; exit 1; }
wait_until windows_closed "\$menus" || { echo "FAILED: the Tools menu stayed"; exit 1; }
xdotool mousemove \$echo_at click 1
wait_echo "click on the echo tool after the advanced tool"
xdotool mousemove 860 560 click 1
xdotool key F5
wait_echo "shortcut F5 after the advanced tool"
[ -z "\$(xdotool search --onlyvisible --name '^Error' 2>/dev/null || true)" ] || { echo "FAILED: an error box"; exit 1; }
# The document through xdg-open and this test's handler.
xdotool mousemove \$manual_at click 1
wait_until test -s "$work/opened.txt" || true
shot_settled "$shots/external_tools_after.png"
# The scan: xdg-open ends without a program for it, and the user is told.
xdotool mousemove \$scan_at click 1
box=\$(find_window "^Error")
[ -n "\$box" ] || { shot failed; echo "FAILED: no message for a file no program takes"; exit 1; }
shot_settled "$shots/external_tools_no_association.png"
answer_box "\$box" Return || true
[ -z "\$(xdotool search --onlyvisible --name '^Error' 2>/dev/null || true)" ] || { echo "FAILED: the error box stays"; exit 1; }
echo "a file no program takes: error box" >>"$work/steps"
kill -0 \$pid || { echo "FAILED: the program ended"; exit 1; }
# The tools and openers it let go have ended: none stays behind as a zombie.
zombies() { ps -o pid=,stat=,comm= --ppid \$pid | awk '\$2 ~ /^Z/' || true; }
wait_until eval '[ -z "\$(zombies)" ]' || true
[ -z "\$(zombies)" ] || { echo "FAILED: zombies:"; zombies; exit 1; }
echo "no zombie left by the tools" >>"$work/steps"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
cat "$work/err" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
cat "$work/steps" 2>/dev/null || true
[ "$rc" = 0 ]

# Nothing of the patient's name ran.
[ ! -e "$work/pwned" ] && [ ! -e "$out/pwned" ] || { echo "FAILED: the name ran as a command"; exit 1; }
# The advanced tool's report and the image it saved, read by dcmdump.
cat "$work/advanced.txt"
grep -qx "check ok" "$work/advanced.txt"
grep -qx "mode -r" "$work/advanced.txt"
grep -qx "place $work/" "$work/advanced.txt"
grep -qx "patient 0" "$work/advanced.txt"
grep -qx "quiet 0" "$work/advanced.txt"
# The language module as the program ini names it.
grep -qx "language $work/Lingopack_English.dll" "$work/advanced.txt" ||
  { echo "FAILED: the tool got the language module \"$(sed -n 's/^language //p' "$work/advanced.txt")\""; exit 1; }
dcmdump "$work/advanced.dicomdir" >"$work/advanced.dump"
grep -q "(0004,1430) CS \[PATIENT\]" "$work/advanced.dump"
grep -qF "PID0001" "$work/advanced.dump"
grep -c "(0004,1430)" "$work/advanced.dump" | xargs echo "directory records read by dcmdump:"
# The document went to xdg-open's handler as one argument.
[ "$(cat "$work/opened.txt")" = "$work/user manual.txt" ] || { echo "FAILED: opened: $(cat "$work/opened.txt")"; exit 1; }
echo "opened through xdg-open: $(cat "$work/opened.txt")"
echo "screenshots: $shots/external_tools_frame.png $shots/external_tools_menu.png $shots/external_tools_after.png" \
  "$shots/external_tools_no_association.png $shots/external_tools_hint.png"
