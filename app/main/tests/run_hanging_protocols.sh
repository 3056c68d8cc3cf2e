#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe with the real hanging-protocol engine (Hangwright.dll, the
# shipped HangingProtocol.xml and the program's ini beside it) on a generated DICOMDIR of one
# patient with a current CT and a prior CT (make_hp_fileset.py). With real input (xdotool):
# the current study's tile, then the HP button lays the study out by its first protocol (current left, prior right,
# linked); F11 and F12 with the current study's window active step its protocols
# (soft tissue alone, then current and prior again); the HP menu lists the study's protocols;
# F12 applies the previous one in the list
# (from the first: the last); File > open dicomdir file opens another patient's DICOMDIR, and
# the HP button lays that one out too. Every step is checked in the program's report lines
# and the screen's pixels (the prior's pictures carry a white marker: it must show on the right),
# and saved as screenshots/hp_*.png; the sanitized program must stay
# up without a report. Then a DICOMDIR of one study holding one stack: the start lays it out by
# its first protocol without a click; and with StackInitialization=1 the stack the user opens
# asks for its protocol through its tile, which lays the current and prior out linked (a wheel
# turn on the current steps the prior too). Fails without Xvfb, xdotool or import.
#   run_hanging_protocols.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
dump=$2
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
mkdir -p "$shots"
rm -f "$shots"/hp_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_program() {  # the program with its engines, components and settings into a folder
  copy_vistrel "$out" "$1" Vistrel.ini Hangwright.dll Hangscribe.dll HangingProtocol.xml VOIPresets.ini \
    PaletteColorPresets.ini || true
  local f
  for f in Vistrel.exe Hangwright.dll HangingProtocol.xml Vistrel.ini; do
    [ -e "$1/$f" ] || { echo "missing $f in $out"; exit 1; }
  done
}
copy_program "$work"
# The first patient's DICOMDIR beside the program, the second one's in a folder of its own.
make_set() {  # folder, patient number, further generator arguments
  /usr/bin/python3 "$source_dir/app/main/tests/make_hp_fileset.py" "$@" >/dev/null
  "$dump" --build "$1" >/dev/null
}
# run_case LABEL SCRIPT FOLDER: the script under Xvfb, then its output; fails on its exit code or
# a sanitizer's report in FOLDER/err.
run_case() {
  local rc=0
  screen_run 1280x1024x24 bash "$2" || rc=$?
  echo "$1: exit code $rc; output:"; cat "$3/log"
  if grep -q "ERROR: AddressSanitizer\|runtime error:" "$3/err"; then
    cat "$3/err" >&2
    echo "the sanitizer reported an error"
    exit 1
  fi
  [ "$rc" = 0 ] || exit 1
}
make_set "$work/first" 1
mv "$work/first"/* "$work/" && rmdir "$work/first"
make_set "$work/other" 2
screen_lsan

# The helpers of the inner scripts, written into each. A patient of two studies opens with
# nothing shown: the user opens the first study's box (a closed box shows no tile; its open
# button opens it) and, with "tile", clicks its first tile, whose stack then shows. The program
# reports each box's button, whether it is open and its tiles' places once built ("study box 0:
# ..."), at the boxes' completion and as a box has built its tiles.
helpers=$(cat <<'FUNCTION'
first_box() { grep "^study box 0: " "$log" | tail -n 1; }
first_box_built() { first_box | grep -q "; open; tiles: [0-9-]"; }
open_first_study() {
  local x y w h state
  read -r x y w h state <<<"$(first_box | sed -n 's/^study box 0: \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\); \([a-z]*\);.*/\1 \2 \3 \4 \5/p')"
  [ -n "$state" ] || { echo "no study box reported"; return 1; }
  if [ "$state" = closed ]; then
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  fi
  wait_until first_box_built || { echo "the first study's box did not open with its tiles"; return 1; }
  if [ "${1:-}" = tile ]; then
    read -r x y w h <<<"$(first_box | sed -n 's/.*; tiles: \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\).*/\1 \2 \3 \4/p')"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  fi
}
lit() { convert "$1" -crop "$2" +repage -threshold 10% -format '%[fx:mean]' info:; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# The pictures of the stack windows made ready since the last request, as the program reports
# them ("stack <id> picture: x y w h"), from left to right.
pictures() {
  awk '/^hp apply:/ { delete p } / picture: / { p[$2] = $4 " " $5 " " $6 " " $7 } END { for (w in p) print p[w] }' \
    "$log" | sort -n
}
# The middle of a picture (x y w h) as a crop.
middle() {
  [ $# = 4 ] || { echo 1x1+0+0; return; }
  echo "$(($3 * 4 / 5))x$(($4 * 7 / 10))+$(($1 + $3 / 10))+$(($2 + $4 * 3 / 20))"
}
# Where the prior's marker lies in a picture (x y w h): the upper left corner of the square
# image fitted into it, from a twentieth to a quarter of its side.
corner() {
  [ $# = 4 ] || { echo 1x1+0+0; return; }
  local s=$(($3 < $4 ? $3 : $4))
  echo "$((s / 5))x$((s / 5))+$(($1 + ($3 - s) / 2 + s / 20))+$(($2 + ($4 - s) / 2 + s / 20))"
}
# The middles of the leftmost and the rightmost picture; 0 for a side without its own picture.
halves() {
  local l r
  l=$(pictures | head -n 1)
  r=$(pictures | tail -n 1)
  if [ -z "$l" ] || [ "$l" = "$r" ]; then echo "0 0"; return; fi
  echo "$(lit "$1" "$(middle $l)") $(lit "$1" "$(middle $r)")"
}
# The mouse over the middle of the leftmost picture, clicked with button $1.
click_left_picture() {
  local x y w h
  read -r x y w h <<<"$(pictures | head -n 1)"
  [ -n "$h" ] || return 1
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click "$1"
}
both_lit() {
  local left right
  read -r left right <<<"$(halves "$1")"
  above "$left" 0.05 && above "$right" 0.05
}
# The screen into FILE until CHECK FILE holds (the pictures are painted after the engines'
# ready reports), or the outer limit: the checks that follow judge the last one.
shot_shows() { import -window root "$1" && "$2" "$1" >/dev/null; }
shot_until() { wait_until shot_shows "$1" "$2" || true; }
FUNCTION
)
cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
log="$work/log"
fail() { echo "\$1"; import -window root "$shots/hp_failure.png" || true; exit 1; }
count() { grep -c "\$1" "\$log" || true; }

vistrel_start_up "\$log" "$work/err" none || fail "no start-up question or no study boxes"
pid=\$vistrel_pid
wait_for_line "hp button:" "\$log" \$pid 900 || fail "no study boxes"
win=\$(find_window "^Vistrel")
$helpers
# The first study's stack, chosen through its tile; the tool strip has its layout then.
grep -q " ready: " "\$log" && fail "a stack was shown before one was chosen"
open_first_study tile || fail "the first study's tile could not be clicked"
wait_for_line " ready: " "\$log" \$pid 600 || fail "the first study's stack never got ready"
# The engine takes the file set once the patient is shown: the button follows (reported again
# with the stack's ready report).
wait_for_line "hp button: enabled" "\$log" \$pid 900 || fail "the HP button is not enabled"
read -r bx by bw bh <<<"\$(sed -n 's/^hp button: enabled at //p' "\$log" | tail -n 1)"

# The HP button (its left part; the arrow opens the menu): the first protocol of the study.
# A request is done when every one is answered and the last answer does not send the request on:
# a stack's request the engine refuses ("no") is followed at once by its study's.
settled() {  # the applies counted before
  [ "\$(count '^hp applied:')" -gt "\$1" ] && [ "\$(count '^hp applied:')" = "\$(count '^hp apply:')" ] || return 1
  grep "^hp apply:" "\$log" | tail -n 1 | grep -q " to study " || grep "^hp applied:" "\$log" | tail -n 1 | grep -q "^hp applied: yes"
}
# Every stack window made since the last request has reported its engine ready.
windows_ready() {
  awk '/^hp apply:/ { delete made } /^stack .* made;/ { made[\$2] = 1 } / ready: / { delete made[\$2] }
       END { for (w in made) exit 1 }' "\$log"
}
apply_by() {  # what to do
  local before=\$(count "^hp applied:")
  eval "\$1"
  wait_until settled "\$before" || fail "no protocol applied after: \$1"
  wait_until windows_ready || fail "the protocol's stack windows did not get ready after: \$1"
}
# The prior's pictures carry a white square in their upper left corner: it shows in the right
# cell's picture, not in the left one's. The box around its place is larger than the square, so
# that a picture a few rows higher or lower is judged alike.
prior_right() {
  local l r
  l=\$(convert "\$1" -crop "\$(corner \$(pictures | head -n 1))" +repage -threshold 90% -format '%[fx:mean]' info:)
  r=\$(convert "\$1" -crop "\$(corner \$(pictures | tail -n 1))" +repage -threshold 90% -format '%[fx:mean]' info:)
  echo "prior marker: left \$l right \$r"
  above "\$r" 0.15 && ! above "\$l" 0.02
}
# The open menu's window (\$menu) shows its items: not one plain colour.
menu_painted() {
  local WIDTH HEIGHT X Y SCREEN
  eval "\$(xdotool getwindowgeometry --shell "\$menu")"
  above "\$(convert "\$1" -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage -format '%[fx:standard_deviation]' info:)" 0.02
}
side_by_side() { both_lit "\$1" && prior_right "\$1"; }
ready_after() {  # the stack windows that got ready since the last request
  awk '/^hp apply:/ { n = 0 } / ready: / { n++ } END { print n + 0 }' "\$log"
}
apply_by "xdotool mousemove \$((bx + 6)) \$((by + bh / 2)) click 1"
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 0 to .*study 0-" || fail "the button did not apply protocol 0 to the study"
shot_until "$shots/hp_protocol.png" side_by_side
read -r left right <<<"\$(halves "$shots/hp_protocol.png")"
echo "protocol 0: cells lit \$left \$right, stacks ready \$(ready_after)"
above "\$left" 0.05 && above "\$right" 0.05 || fail "current and prior are not side by side"
[ "\$(ready_after)" -ge 2 ] || fail "not both stacks got ready"
prior_right "$shots/hp_protocol.png" || fail "the prior is not on the right"

# F11 and F12 step the protocols of the active window's study: the current study's window (left)
# is made active first (the layout left the prior's active), then its protocols are stepped.
study=\$(grep "^hp apply:" "\$log" | tail -n 1 | sed -n 's/.* study \([^;]*\);.*/\1/p')
[ -n "\$study" ] || fail "no study in the button's request"
before=\$(count "^tile selected:")
click_left_picture 1 || fail "no picture reported"
wait_until eval '[ "\$(count "^tile selected:")" -gt "\$before" ]' || fail "the current study's window was not made active"
xdotool mousemove --window "\$win" 900 500
apply_by "xdotool key F11"
import -window root "$shots/hp_f11.png"
grep "^hp apply:" "\$log" | tail -n 1
grep "^layout:" "\$log" | tail -n 1
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 1 to stack .* of study \$study;" ||
  fail "F11 did not apply the current study's next protocol (CT: soft tissue) for its stack"
grep "^layout:" "\$log" | tail -n 1 | grep -q "^layout: matrix 1 x 1 " || fail "F11 did not lay out one cell"
apply_by "xdotool key F12"
shot_until "$shots/hp_f11_f12.png" side_by_side
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 0 to stack .* of study \$study;" ||
  fail "F12 did not apply the current study's first protocol (CT: current and prior) again"
read -r left right <<<"\$(halves "$shots/hp_f11_f12.png")"
above "\$left" 0.05 && above "\$right" 0.05 || fail "after F11 and F12 current and prior are not side by side"
prior_right "$shots/hp_f11_f12.png" || fail "after F11 and F12 the prior is not on the right"

# The current study's window (left) made active; the menu under the button's arrow lists its
# protocols, the applied one checked.
# The click selects that window's tile (reported).
before=\$(count "^tile selected:")
click_left_picture 1 || fail "no picture reported"
wait_until eval '[ "\$(count "^tile selected:")" -gt "\$before" ]' || fail "the current study's window was not made active"
before=\$(count "^hp menu:")
windows=\$(popup_windows)
xdotool mousemove \$((bx + bw - 3)) \$((by + bh / 2)) click 1
wait_until eval '[ "\$(count "^hp menu:")" -gt "\$before" ]' || fail "the HP menu did not open"
# The menu's report comes as it opens; the screenshot once its window shows.
menu=\$(new_popup "\$windows")
[ -n "\$menu" ] || fail "the HP menu did not show"
shot_until "$shots/hp_menu.png" menu_painted
xdotool key Escape
# Keys typed while the menu is open go to it: the next step waits for it to close.
wait_until eval '! window_shown "\$menu"' || fail "the HP menu did not close"
grep "^hp menu:" "\$log" | tail -n 1 | grep -q "CT: current and prior\*" ||
  fail "the menu does not list the current study's protocols with the applied one checked"

# F12: the previous protocol of the list, from the first the last one.
xdotool mousemove --window "\$win" 900 500
apply_by "xdotool key F12"
import -window root "$shots/hp_f12.png"
last=\$(sed -n 's/^hp menu: //p' "\$log" | tail -n 1 | awk -F' [|] ' '{ print NF - 1 }')
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol \$last to .*study 0-.*\.1\.1;" ||
  fail "F12 did not apply the last protocol (\$last) of the current study"

# Another DICOMDIR through the File menu and its dialog; then the HP button again.
windows=\$(popup_windows)
open_button_menu File file "\$log" || fail "the File menu did not open"
menu=\$(new_popup "\$windows")
[ -n "\$menu" ] || fail "the File menu did not show"
shot_until "$shots/hp_file_menu.png" menu_painted
choose_menu_item "\$log" file "open dicomdir" || fail "no item open dicomdir file in the File menu"
dialog=\$(find_window "Open DICOM Data")
[ -n "\$dialog" ] || fail "no open dialog"
# Typed before the dialog holds the keyboard, the path would go elsewhere.
wait_until has_focus "\$dialog" || fail "the open dialog did not take the keyboard"
xdotool type --delay 20 "$work/other/DICOMDIR"
xdotool key Return
wait_until eval '[ "\$(count "boxes complete")" -ge 2 ]'
[ "\$(count 'boxes complete')" -ge 2 ] || fail "the other DICOMDIR was not shown"
# Its first study's box opened: the button lays out the study.
open_first_study || fail "the other patient's first study could not be opened"
apply_by "xdotool mousemove \$((bx + 6)) \$((by + bh / 2)) click 1"
shot_until "$shots/hp_other.png" side_by_side
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 0 to .*study 0-1.2.826.0.1.3680043.9.7779.2.2.1;" ||
  fail "the other patient's current study was not laid out"
read -r left right <<<"\$(halves "$shots/hp_other.png")"
echo "other DICOMDIR, protocol 0: cells lit \$left \$right, stacks ready \$(ready_after)"
above "\$left" 0.05 && above "\$right" 0.05 || fail "the other patient's current and prior are not side by side"
prior_right "$shots/hp_other.png" || fail "the other patient's prior is not on the right"
kill -0 \$pid || fail "the program ended"
INNER
run_case "the protocols" "$work/inside.sh" "$work"

# A DICOMDIR of one study holding one stack: the start lays it out by its protocol by itself,
# with no click (the study's protocols are the CT ones without a prior; the first sets the
# soft-tissue window 40/400 and fits the picture).
single="$work/single"
mkdir -p "$single"
copy_program "$single"
make_set "$single/set" 3 --single
mv "$single/set"/* "$single/" && rmdir "$single/set"

cat >"$work/single.sh" <<INNER
set -euo pipefail
cd "$single"
source "$source_dir/tests/tools/screen.sh"
log="$single/log"
fail() { echo "\$1"; import -window root "$shots/hp_single_failure.png" || true; exit 1; }
count() { grep -c "\$1" "\$log" || true; }
$helpers
vistrel_start_up "\$log" "$single/err" none || fail "no start-up question or no study boxes"
pid=\$vistrel_pid
wait_until eval '[ "\$(count "^hp applied:")" -ge 1 ] && [ "\$(count "^hp applied:")" = "\$(count "^hp apply:")" ]' || true
[ "\$(count '^hp applied:')" -ge 1 ] || fail "the start did not run the hanging protocol"
grep -m 1 "^hp apply:" "\$log" | grep -q "protocol 0 to " || fail "the start did not apply the study's first protocol"
# The protocol's view reached the stack's window: the soft-tissue window, fitted.
grep -q "^hp command: SetWindowLevel .*: yes" "\$log" || fail "the soft-tissue window was not set"
grep -q "^hp command: SetZoom .*: yes" "\$log" || fail "the stack was not fitted"
wait_for_line " ready: " "\$log" \$pid || fail "the stack never got ready"
# Its picture, where the program reports it.
centre_lit() { above "\$(lit "\$1" "\$(middle \$(pictures | head -n 1))")" 0.05; }
shot_until "$shots/hp_single_start.png" centre_lit
centre_lit "$shots/hp_single_start.png" || fail "the stack's picture is not shown"
kill -0 \$pid || fail "the program ended"
INNER
run_case "single stack" "$work/single.sh" "$single"

# [HANGING PROTOCOL] StackInitialization=1 on the current and prior CT: the stack the start shows
# comes through its tile's placement request, which lays the study's first protocol out around
# it (current left, prior right, linked); the start's own filling of the matrix leaves that be.
tiles="$work/tiles"
mkdir -p "$tiles"
copy_program "$tiles"
sed -i 's/^StackInitialization=.*/StackInitialization=1/' "$tiles/Vistrel.ini"
grep -q "^StackInitialization=1" "$tiles/Vistrel.ini" || { echo "no StackInitialization in the shipped ini"; exit 1; }
make_set "$tiles/set" 4
mv "$tiles/set"/* "$tiles/" && rmdir "$tiles/set"

cat >"$work/tiles.sh" <<INNER
set -euo pipefail
cd "$tiles"
source "$source_dir/tests/tools/screen.sh"
log="$tiles/log"
fail() { echo "\$1"; import -window root "$shots/hp_tiles_failure.png" || true; exit 1; }
count() { grep -c "\$1" "\$log" || true; }
vistrel_start_up "\$log" "$tiles/err" none || fail "no start-up question or no study boxes"
pid=\$vistrel_pid
win=\$(find_window "^Vistrel")
$helpers
open_first_study tile || fail "the first study's tile could not be clicked"
wait_for_line " ready: " "\$log" \$pid 600 || fail "the first study's stack never got ready"
# The current study's stack, shown through its tile: it got the study's first protocol, laid
# out around it (the prior beside it).
wait_for_line ", applied: " "\$log" \$pid 600 || fail "the start's stack asked for no protocol"
grep -q "^hp first protocol for stack .* of study 0-1.2.826.0.1.3680043.9.7779.4.4.1, applied: 0;" "\$log" ||
  fail "the start's stack did not get its protocol"
grep -q "^hp command: SetLayout 2x1: yes" "\$log" || fail "the protocol's layout was not made"
wait_until eval '[ "\$(count " ready: ")" -ge 2 ]' || true
[ "\$(count ' ready: ')" -ge 2 ] || fail "the prior's stack was not shown beside the current one"
shot_until "$shots/hp_tiles_start.png" both_lit
both_lit "$shots/hp_tiles_start.png" || fail "the current and the prior stack are not shown side by side"
# The protocol links the two windows: a wheel turn over the current study's window (left) steps
# the prior's window (right) as well.
grep -c "^hp command: LinkStack .*: yes" "\$log" | grep -qx 2 || fail "the protocol did not link both windows"
click_left_picture 5 || fail "no picture reported"
stepped() { grep " image: 2; " "\$log" | awk '{ print \$2 }' | sort -u | wc -l; }
wait_until eval '[ "\$(stepped)" -ge 2 ]' || true
[ "\$(stepped)" -ge 2 ] || fail "the windows are not linked: the prior did not follow the current study's window"
kill -0 \$pid || fail "the program ended"
INNER
run_case "stack initialisation" "$work/tiles.sh" "$tiles"
