#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe with the real hanging-protocol engine (Hangwright.dll, the
# shipped HangingProtocol.xml and the program's ini beside it) on a generated DICOMDIR of one
# patient with a current CT and a prior CT (make_hp_fileset.py). With real input (xdotool):
# the current study's tile, then the HP button lays the study out by its first protocol (current left, prior right,
# linked); F11 and F12 with the prior's window active step the current study's protocols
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

# A patient of two studies opens with nothing shown: the user opens the first study's box (a
# closed box shows no tile icon; a click on its title opens it) and, with "tile", clicks its
# tile, whose stack then shows. Written into both inner scripts.
open_first_study=$(cat <<'FUNCTION'
open_first_study() {
  local shown
  shown=$(import -window root png:- | convert png:- -crop 100x90+50+150 +repage \
          -format '%[fx:standard_deviation > 0.15 ? 1 : 0]' info:)
  if [ "$shown" != 1 ]; then
    xdotool mousemove --window "$win" 120 115 click 1
    sleep 2
  fi
  [ "${1:-}" != tile ] || xdotool mousemove --window "$win" 101 200 click 1
}
FUNCTION
)
cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
log="$work/log"
fail() { echo "\$1"; import -window root "$shots/hp_failure.png" || true; exit 1; }
lit() { convert "\$1" -crop "\$2" +repage -threshold 10% -format '%[fx:mean]' info:; }
above() { awk -v a="\$1" -v b="\$2" 'BEGIN { exit !(a > b) }'; }
count() { grep -c "\$1" "\$log" || true; }

vistrel_start_up "\$log" "$work/err" none || fail "no start-up question or no study boxes"
pid=\$vistrel_pid
wait_for_line "hp button:" "\$log" \$pid 900 || fail "no study boxes"
win=\$(find_window "^Vistrel")
$open_first_study
# The first study's stack, chosen through its tile; the tool strip has its layout then.
grep -q " ready: " "\$log" && fail "a stack was shown before one was chosen"
open_first_study tile
wait_for_line " ready: " "\$log" \$pid 600 || fail "the first study's stack never got ready"
# The engine takes the file set once the patient is shown: the button follows (reported again
# with the stack's ready report).
wait_for_line "hp button: enabled" "\$log" \$pid 900 || fail "the HP button is not enabled"
sleep 1
read -r bx by bw bh <<<"\$(sed -n 's/^hp button: enabled at //p' "\$log" | tail -n 1)"

# The HP button (its left part; the arrow opens the menu): the first protocol of the study.
apply_by() {  # what to do; the applies counted before
  local before=\$(count "^hp applied:")
  eval "\$1"
  # A stack the engine does not take falls back to its study: every request answered.
  settled() { [ "\$(count '^hp applied:')" -gt "\$before" ] && [ "\$(count '^hp applied:')" = "\$(count '^hp apply:')" ]; }
  for _ in \$(wait_steps 0.1); do settled && sleep 0.5 && settled && break; sleep 0.1; done
  settled || fail "no protocol applied after: \$1"
  # (The engine answers no when a command changed nothing, as information already shown.)
  sleep 3
}
# Both halves of the client area show a picture (two cells), or only the left one's middle.
halves() {
  echo "\$(lit "\$1" 300x600+560+200) \$(lit "\$1" 300x600+940+200)"
}
# The prior's pictures carry a white square in their upper left corner: it shows in the right
# cell's picture, not in the left one's. The box around its place is larger than the square, so
# that a window whose bottom bar is still being laid out (the picture a few rows higher or
# lower) is judged alike.
prior_right() {
  local l r
  l=\$(convert "\$1" -crop 60x100+550+370 +repage -threshold 90% -format '%[fx:mean]' info:)
  r=\$(convert "\$1" -crop 60x100+930+370 +repage -threshold 90% -format '%[fx:mean]' info:)
  echo "prior marker: left \$l right \$r"
  above "\$r" 0.15 && ! above "\$l" 0.02
}
ready_after() {  # the stack windows that got ready since the last request
  awk '/^hp apply:/ { n = 0 } / ready: / { n++ } END { print n + 0 }' "\$log"
}
apply_by "xdotool mousemove \$((bx + 6)) \$((by + bh / 2)) click 1"
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 0 to .*study 0-" || fail "the button did not apply protocol 0 to the study"
import -window root "$shots/hp_protocol.png"
read -r left right <<<"\$(halves "$shots/hp_protocol.png")"
echo "protocol 0: cells lit \$left \$right, stacks ready \$(ready_after)"
above "\$left" 0.05 && above "\$right" 0.05 || fail "current and prior are not side by side"
[ "\$(ready_after)" -ge 2 ] || fail "not both stacks got ready"
prior_right "$shots/hp_protocol.png" || fail "the prior is not on the right"

# F11 and F12 as the layout left them (the prior's window active): the protocols stepped are
# the current study's, for its stack, not the prior's.
study=\$(grep "^hp apply:" "\$log" | tail -n 1 | sed -n 's/.* study \([^;]*\);.*/\1/p')
[ -n "\$study" ] || fail "no study in the button's request"
xdotool mousemove --window "\$win" 900 500
apply_by "xdotool key F11"
import -window root "$shots/hp_f11.png"
grep "^hp apply:" "\$log" | tail -n 1
grep "^layout:" "\$log" | tail -n 1
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 1 to stack .* of study \$study;" ||
  fail "F11 did not apply the current study's next protocol (CT: soft tissue) for its stack"
grep "^layout:" "\$log" | tail -n 1 | grep -q "^layout: matrix 1 x 1 " || fail "F11 did not lay out one cell"
apply_by "xdotool key F12"
import -window root "$shots/hp_f11_f12.png"
grep "^hp apply:" "\$log" | tail -n 1 | grep -q "protocol 0 to stack .* of study \$study;" ||
  fail "F12 did not apply the current study's first protocol (CT: current and prior) again"
read -r left right <<<"\$(halves "$shots/hp_f11_f12.png")"
above "\$left" 0.05 && above "\$right" 0.05 || fail "after F11 and F12 current and prior are not side by side"
prior_right "$shots/hp_f11_f12.png" || fail "after F11 and F12 the prior is not on the right"

# The current study's window (left) made active; the menu under the button's arrow lists its
# protocols, the applied one checked.
xdotool mousemove 700 500 click 1
sleep 1
before=\$(count "^hp menu:")
xdotool mousemove \$((bx + bw - 3)) \$((by + bh / 2)) click 1
for _ in \$(wait_steps 0.1); do [ "\$(count '^hp menu:')" -gt "\$before" ] && break; sleep 0.1; done
sleep 1
import -window root "$shots/hp_menu.png"
xdotool key Escape
sleep 0.5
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
click_button File "\$log" || fail "no File button reported"
read -r _ _ fx fy _ fh <<<"\$(grep "^button File: " "\$log" | tail -n 1)"
sleep 1
import -window root "$shots/hp_file_menu.png"
xdotool mousemove \$((fx + 50)) \$((fy + fh + 10)) click 1  # open dicomdir file, the menu's first item
dialog=\$(find_window "Open DICOM Data")
[ -n "\$dialog" ] || fail "no open dialog"
sleep 1
xdotool type --delay 20 "$work/other/DICOMDIR"
xdotool key Return
for _ in \$(wait_steps 0.1); do [ "\$(count 'boxes complete')" -ge 2 ] && break; sleep 0.1; done
[ "\$(count 'boxes complete')" -ge 2 ] || fail "the other DICOMDIR was not shown"
sleep 3
# Its first study's box opened: the button lays out the study.
open_first_study
apply_by "xdotool mousemove \$((bx + 6)) \$((by + bh / 2)) click 1"
import -window root "$shots/hp_other.png"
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
vistrel_start_up "\$log" "$single/err" none || fail "no start-up question or no study boxes"
pid=\$vistrel_pid
for _ in \$(wait_steps 0.1); do
  [ "\$(count '^hp applied:')" -ge 1 ] && [ "\$(count '^hp applied:')" = "\$(count '^hp apply:')" ] && break
  sleep 0.1
done
[ "\$(count '^hp applied:')" -ge 1 ] || fail "the start did not run the hanging protocol"
grep -m 1 "^hp apply:" "\$log" | grep -q "protocol 0 to " || fail "the start did not apply the study's first protocol"
# The protocol's view reached the stack's window: the soft-tissue window, fitted.
grep -q "^hp command: SetWindowLevel .*: yes" "\$log" || fail "the soft-tissue window was not set"
grep -q "^hp command: SetZoom .*: yes" "\$log" || fail "the stack was not fitted"
sleep 2
import -window root "$shots/hp_single_start.png"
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
$open_first_study
sleep 1
open_first_study tile
wait_for_line " ready: " "\$log" \$pid 600 || fail "the first study's stack never got ready"
sleep 2
# The current study's stack, shown through its tile: it got the study's first protocol, laid
# out around it (the prior beside it).
wait_for_line ", applied: " "\$log" \$pid 600 || fail "the start's stack asked for no protocol"
grep -q "^hp first protocol for stack .* of study 0-1.2.826.0.1.3680043.9.7779.4.4.1, applied: 0;" "\$log" ||
  fail "the start's stack did not get its protocol"
grep -q "^hp command: SetLayout 2x1: yes" "\$log" || fail "the protocol's layout was not made"
for _ in \$(wait_steps 0.1); do [ "\$(count ' ready: ')" -ge 2 ] && break; sleep 0.1; done
[ "\$(count ' ready: ')" -ge 2 ] || fail "the prior's stack was not shown beside the current one"
sleep 1
import -window root "$shots/hp_tiles_start.png"
# The protocol links the two windows: a wheel turn over the current study's window (left) steps
# the prior's window (right) as well.
grep -c "^hp command: LinkStack .*: yes" "\$log" | grep -qx 2 || fail "the protocol did not link both windows"
xdotool mousemove 700 500 click 5
stepped() { grep " image: 2; " "\$log" | awk '{ print \$2 }' | sort -u | wc -l; }
for _ in \$(wait_steps 0.1); do [ "\$(stepped)" -ge 2 ] && break; sleep 0.1; done
sleep 1
[ "\$(stepped)" -ge 2 ] || fail "the windows are not linked: the prior did not follow the current study's window"
kill -0 \$pid || fail "the program ended"
INNER
run_case "stack initialisation" "$work/tiles.sh" "$tiles"
