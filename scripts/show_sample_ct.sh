#!/usr/bin/env bash
# Starts Vistrel.exe in OUT (beside the bundled sample's DICOMDIR) and, with real input
# (xdotool), takes it to the sample's CT: Yes to the start-up question, the patient
# "CompressedSamples^CT1" in the patient navigator, its study box and its tile, so the stack
# window shows the CT slice drawn by its engine.
#   show_sample_ct.sh OUT --stay          the workstation stays open until the user closes it
#   show_sample_ct.sh OUT --shot FILE     saves a screenshot of the screen to FILE and ends it
#   show_sample_ct.sh OUT --tour DIR      as --shot into DIR/run_sample_ct.png, then a user's first
#                                         steps, each saved as DIR/run_sample_<step>.png and checked
#                                         from the pixels and the program's report lines: the
#                                         navigator with the patients' rows, the CT in Hot Iron chosen
#                                         from the shipped presets of the context menu, the File
#                                         menu open, and the next patient after the > button
# Positions are those of the main window maximized; the navigator lists the patients by name,
# the CT patient third.
set -euo pipefail
source "$(cd "$(dirname "$0")/.." && pwd)/tests/tools/screen.sh"
out=$1 mode=$2 file=${3:-}
tour="" nav_at=""
if [ "$mode" = --tour ]; then
  tour=$(mkdir -p "$file" && cd "$file" && pwd)
  file="$tour/run_sample_ct.png"
  mode=--shot
fi
# The tour's steps (positions of the main window maximized on a 1280 x 1024 screen, the CT's
# stack window alone in the client area).
picture="700x700+540+200"
tour_fail() { echo "FAILED: $*" >&2; exit 1; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
channels() { convert "$1" -crop "$2" +repage -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:; }
tour_navigator() {
  local s="$tour/run_sample_navigator.png"
  test -s "$s" || tour_fail "no navigator screenshot"
  [ -n "$nav_at" ] || tour_fail "no navigator"
  # Six patients' rows, one under the other, in the patient grid below the navigator's title:
  # the program reports the six rows' places, and there the screen shows white and grey rows
  # with dark texts, far from a plain panel (a plain one is below 0.05).
  local x y rows
  rows=$(grep '^navigator: ' "$log" | tail -n 1 | sed 's/.*patients: //' | tr '|' '\n' | grep -c '[0-9]' || true)
  [ "$rows" = 6 ] || tour_fail "the navigator reports $rows patient rows, not 6"
  read -r x y <<<"$nav_at"
  above "$(convert "$s" -crop 400x150+$((x + 20))+$((y + 80)) +repage -format '%[fx:standard_deviation]' info:)" 0.15 ||
    tour_fail "the navigator shows no rows ($s)"
}
# The palette tool from the context menu's Tools, then Hot Iron among the shipped presets: the
# menus are walked by the items the program reports as they open.
tour_hot_iron() {
  local s before px py pw ph
  read -r before _ _ <<<"$(channels "$file" "$picture")"
  read -r _ _ _ px py pw ph <<<"$(grep " picture: " "$log" | tail -n 1)"
  open_context_menu $((px + pw / 2)) $((py + ph / 2)) stack "$log" || tour_fail "the stack's menu did not open"
  choose_menu_item "$log" stack "Tools" "Palette" || tour_fail "no Tools > Palette Color in the stack's menu"
  # With the palette tool the menu offers the presets; their list is saved as it shows.
  open_context_menu $((px + pw / 2)) $((py + ph / 3)) stack "$log" || tour_fail "the stack's menu did not open again"
  choose_menu_item "$log" stack "Palette presets" "Hot Iron" \
    'shot_settled "$tour/run_sample_palette_presets.png"' || tour_fail "no Palette presets > Hot Iron in the stack's menu"
  s="$tour/run_sample_hot_iron.png"
  # Hot Iron runs from black through red to white: red well above blue where grey had them equal.
  hot_iron() {
    local r g b
    read -r r g b <<<"$(channels "$1" "$picture")"
    above "$r" "$(awk -v b="$b" 'BEGIN { print b * 2 + 0.05 }')"
  }
  # The engine paints the new palette after the choice: the screen once it shows, and still.
  wait_until eval 'import -window root "$s" && hot_iron "$s"' || true
  shot_settled "$s"
  local r g b
  read -r r g b <<<"$(channels "$s" "$picture")"
  echo "picture mean before $before; in Hot Iron red $r green $g blue $b"
  hot_iron "$s" || tour_fail "the CT is not in Hot Iron ($s)"
}
# The File menu under its tool button, with its captions.
tour_file_menu() {
  local s="$tour/run_sample_file_menu.png"
  local x y h before="$tour/.before_file_menu.png" region
  xdotool key Escape
  wait_until eval '! menu_shown' || tour_fail "a menu stays open"
  shot_settled "$before"
  # The menu's report comes as it opens; the screenshot once its window shows and is still.
  open_button_menu File file "$log" || tour_fail "no File menu opened"
  read -r _ _ x y _ h <<<"$(grep "^button File: " "$log" | tail -n 1)"
  shot_settled "$s"
  # Its rows below the button: dark captions on the light menu, where the window was before.
  region="140x60+$x+$((y + h + 2))"
  above "$(convert "$s" -crop "$region" +repage -format '%[fx:standard_deviation]' info:)" 0.1 ||
    tour_fail "the File menu shows no captions ($s)"
  above "$(convert "$s" "$before" -crop "$region" +repage -compose difference -composite -format '%[fx:mean]' info:)" 0.05 ||
    tour_fail "no File menu opened under its button ($s)"
  rm -f "$before"
  xdotool key Escape
  wait_until eval '! menu_shown' || tour_fail "the File menu did not close"
}
# The > button shows the next patient: its boxes come in and the caption names patient 4 of 6.
tour_next_patient() {
  local s="$tour/run_sample_next_patient.png" count ready
  count=$(grep -c "boxes complete" "$log" || true)
  ready=$(grep -c " ready: " "$log" || true)
  click_button NextPatient "$log" || tour_fail "no > button reported"
  wait_lines_above "$count" "boxes complete" "$log" || true
  grep "boxes complete" "$log" | tail -n 1
  [ "$(grep -c "boxes complete" "$log" || true)" -gt "$count" ] || tour_fail "no patient shown after >"
  # Its one study of one stack opens by itself: its engine's ready report is waited for, then
  # its picture on the screen (painted after the report).
  wait_lines_above "$ready" " ready: " "$log" || true
  grey_lit() {
    local r g b
    read -r r g b <<<"$(channels "$1" "$picture")"
    above "$r" 0.05 && above 0.02 "$(awk -v r="$r" -v b="$b" 'BEGIN { d = r - b; print d < 0 ? -d : d }')"
  }
  wait_until eval 'import -window root "$s" && grey_lit "$s"' || true
  shot_settled "$s"
  # The next patient's MR in its own stack window: a lit grey picture, no longer in Hot Iron.
  local r g b
  read -r r g b <<<"$(channels "$s" "$picture")"
  echo "next patient's picture: red $r green $g blue $b"
  above "$r" 0.05 || tour_fail "no picture of the next patient ($s)"
  above 0.02 "$(awk -v r="$r" -v b="$b" 'BEGIN { d = r - b; print d < 0 ? -d : d }')" ||
    tour_fail "the next patient's picture is not grey ($s)"
}
cd "$out"
log=$(mktemp)
VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>&1 &
pid=$!
finish() {
  if [ "$mode" = --shot ]; then { kill -9 "$pid" && wait "$pid"; } 2>/dev/null || true; fi
  rm -f "$log"
}
trap finish EXIT
# The start-up question, waited for while the program runs.
about=$(find_window "About Vistrel" "" "$pid")
[ -n "$about" ] || { echo "Vistrel.exe showed no start-up question"; cat "$log"; exit 1; }
# Its report comes as it shows, its buttons' places first.
wait_for_line "^about: " "$log" "$pid" || { echo "the start-up question reported nothing"; cat "$log"; exit 1; }
click_button AboutOk "$log" || { echo "the start-up question reported no Ok"; cat "$log"; exit 1; }
# The opening ends only after its navigator has closed: its end means none came (the first
# patient's boxes may be listed before the navigator shows).
nav=$(find_window "DICOMDIR Navigator" "" "$pid" "^opening ended: 1;" "$log")
if [ -n "$nav" ]; then
  # The navigator reports its rows and buttons as it shows and again once a choice is laid out.
  wait_until has_focus "$nav" || { echo "the navigator did not take the keyboard"; exit 1; }
  wait_for_line "^navigator: " "$log" "$pid" || { echo "the navigator reported nothing"; cat "$log"; exit 1; }
  reports=$(lines_of "^navigator: " "$log")
  click_navigator "$log" patient 3 || { echo "the navigator reported no third patient"; cat "$log"; exit 1; }
  wait_lines_above "$reports" "^navigator: " "$log" || { echo "the navigator did not take the third patient"; exit 1; }
  if [ -n "$tour" ]; then
    shot_settled "$tour/run_sample_navigator.png"
    eval "$(xdotool getwindowgeometry --shell "$nav")"
    nav_at="$X $Y"
  fi
  click_navigator "$log" ok || { echo "the navigator reported no Ok"; cat "$log"; exit 1; }
fi
wait_for_line "boxes complete" "$log" "$pid" || { echo "no study boxes"; cat "$log"; exit 1; }
win=$(find_window "^Vistrel$")
# The patient shown has one study: the program opens its box itself and reports the box's tiles
# once built ("study box 0: ...; tiles: x y w h | ..."); the first tile opens its stack window.
has_first_tile() { [ -n "$(first_tile_place "$log")" ]; }
wait_until has_first_tile || { echo "the study's box showed no tile"; cat "$log"; exit 1; }
read -r x y w h <<<"$(first_tile_place "$log")"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
wait_for_line " ready: " "$log" "$pid" || true
# The engine's picture is painted after its ready report: the screen is taken once it is still.
[ "$mode" != --shot ] || shot_settled "$file" || true
grep -q " ready: " "$log" || { echo "the CT stack did not open"; cat "$log"; exit 1; }
if [ "$mode" = --shot ]; then
  if [ -n "$tour" ]; then
    tour_navigator
    tour_hot_iron
    tour_file_menu
    tour_next_patient
  fi
else
  wait "$pid" || true
fi
