#!/usr/bin/env bash
# Under Xvfb: Vistrel.exe with a language selection pending shows the language dialog; the
# test answers it with real input (xdotool), saves screenshots and checks that the chosen
# module's full path was written back into the ini and that the start-up went on (the main
# window's start-up question reported).
# Fails without Xvfb, xdotool or import.
set -euo pipefail
out=$(cd "$1" && pwd)
shots="$out/screenshots"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
screen_require xdotool import
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$out/Vistrel.exe" "$out/Vistrel.exe.res" "$out/Lingopack_English.dll" "$work/"
cp "$out/Lingopack_English.dll" "$work/Lingopack_Deutsch.dll"
# The pictures the pages name come from the images module (a copy of the English one, as the
# shipped settings have it): without it the start ends with an error once the language is chosen.
cp "$out/Lingopack_English.dll" "$work/Images.dll"
printf "[GUI]\nTextDLL=%s/Lingopack_English.dll\nImagesDLL=%s/Images.dll\nLanguageSelection=1\n" "$work" "$work" >"$work/Vistrel.ini"
rm -f "$shots/language_dialog.png" "$shots/language_dialog_choice.png"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$(cd "$(dirname "$0")/../../.." && pwd)/tests/tools/screen.sh"
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$work/log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
wid=\$(find_window "Select Language")
[ -n "\$wid" ] || { echo "no language dialog"; exit 1; }
# Shown and active: its list takes the click and the keys.
wait_until has_focus "\$wid" || { echo "the language dialog did not take the keyboard"; exit 1; }
# Its list and buttons where it reports them as it shows.
wait_for_line "^language dialog: " "$work/log" \$pid || { echo "the language dialog reported nothing"; exit 1; }
# "x y w h" of the dialog's control (list, ok, cancel) in its report.
place() { sed -n "s/^language dialog: .*\$1 \([-0-9]* [-0-9]* [0-9]* [0-9]*\).*/\1/p" "$work/log" | tail -n 1; }
click_middle() { set -- \$(place "\$1"); xdotool mousemove \$((\$1 + \$3 / 2)) \$((\$2 + \$4 / 2)) click 1; }
shot_settled "$shots/language_dialog.png"
# Open the list (its pop-up on the screen), take its first item (Deutsch), once the list has
# closed look again.
menus=\$(popup_windows)
click_middle list
list=\$(new_popup "\$menus")
[ -n "\$list" ] || { echo "the language list did not open"; exit 1; }
xdotool key Home Return
wait_until windows_closed "\$list" || { echo "the language list did not close"; exit 1; }
shot_settled "$shots/language_dialog_choice.png"
click_middle ok
# The start-up goes on to the main window, which asks its start-up question (it reports it as
# it shows): the sequence ran; then the program is ended.
rc=0
wait_for_line "^about: " "$work/log" \$pid || rc=1
kill -9 \$pid 2>/dev/null || true
exit \$rc
INNER
rc=0
screen_run 1024x768x24 bash "$work/inside.sh" || rc=$?
cat "$work/err" >&2 || true
echo "exit code $rc; output: $(cat "$work/log")"
echo "ini afterwards:"; cat "$work/Vistrel.ini"
[ "$rc" = 0 ]
# The profile functions write lines ending in CR LF.
tr -d '\r' <"$work/Vistrel.ini" | grep -qx "TextDLL=$work/Lingopack_Deutsch.dll"
tr -d '\r' <"$work/Vistrel.ini" | grep -qx "LanguageSelection=1"
grep -q "^about: " "$work/log"
test -s "$shots/language_dialog.png"
test -s "$shots/language_dialog_choice.png"
