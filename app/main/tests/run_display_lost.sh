#!/usr/bin/env bash
# End to end under Xvfb: the display goes while Vistrel.exe runs. The X server is stopped
# (SIGTERM), once while a stand-alone run shows the bundled sample's CT (its engine drawing), once
# while a session with a host (Fetchbay.dll over a store made by make_host_store) shows its
# patient, with a status on close in the program's ini. Each time the program ends on its own with
# exit code 1 and its line "The connection to the display was lost; the program ends.", with no
# sign of a corrupted heap or a crash on its error output (the X11 platform's exit() ran the
# static destructors while the program's threads still used them: "malloc_consolidate():
# unaligned fastbin chunk detected", a segmentation fault, AddressSanitizer's reports), and no
# program of the run is left; the session's opened study has its status on close at the host, as
# after the close button. Screenshots before the display goes: screenshots/display_lost_*.png.
# Fails without Xvfb, xdotool or import.
# Arguments: the output folder, make_host_store.
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
mkdir -p "$shots"
rm -f "$shots"/display_lost_*.png
work=$(mktemp -d)
screen_dir=""
xvfb_pid=""
pid=""
dir=""
run=""
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe Markstow.exe; do pids_of_program "$1/$exe"; done
}
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  for run in "$work"/*/; do kill -9 $(programs_left "${run%/}") 2>/dev/null || true; done
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAILED ($run): $*" >&2
  # A sanitizer's report from its first line (the stacks), else the output's end.
  [ -f "$dir/err" ] && { echo "--- error output:" >&2; { grep -A 60 -m 1 "ERROR: AddressSanitizer\|runtime error" "$dir/err" || tail -n 30 "$dir/err"; } >&2; } || true
  exit 1
}
screen_lsan

# A display of its own for one run, whose server this script stops.
start_display() {
  screen_dir="$dir/screen"
  mkdir -p "$screen_dir"
  screen_start_server 1280x1024x24 || fail "no Xvfb"
  mkdir -m 700 "$screen_dir/named"
  export VISTREL_NAMED_FOLDER="$screen_dir/named"
}
# Stops the server and waits for the program's end: its exit status, its line, an error output
# without a crash, and nothing of the run left.
lose_display() {
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  local rc=0 ended=""
  for _ in $(wait_steps 0.2); do
    kill -0 "$pid" 2>/dev/null || { ended=1; break; }
    sleep 0.2
  done
  [ -n "$ended" ] || fail "the program still runs after its display went"
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" = 1 ] || fail "exit status $rc, not 1"
  grep -q "^The connection to the display was lost; the program ends\.$" "$dir/err" || fail "no line of the lost display"
  if grep -E "malloc|AddressSanitizer|LeakSanitizer|runtime error|Segmentation|double free|corrupted|Aborted" "$dir/err"; then
    fail "a crash at the end"
  fi
  wait_until eval '[ -z "$(programs_left "$dir")" ]' || fail "programs of the run are left: $(programs_left "$dir")"
}

# 1. Stand-alone, the sample's CT shown by its engine.
run=standalone
dir="$work/$run"
mkdir -p "$dir"
copy_vistrel "$out" "$dir" HangingProtocol.xml Hangscribe.dll Hangwright.dll InfoScreen.ini PaletteColorPresets.ini \
  VOIPresets.ini Vistrel.ini VistrelBase.ini
cp -r "$out/DICOMDIR" "$out/SAMPLE" "$dir/"
start_display
log="$dir/log"
(cd "$dir" && exec env QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>"$dir/err") &
pid=$!
wait_for_line "^about: " "$log" "$pid" || fail "no start-up question"
click_button AboutOk "$log" || fail "the start-up question reported no Ok"
# The opening ends only after its navigator has closed: its end means none came (the first
# patient's boxes may be listed before the navigator shows).
nav=$(find_window "DICOMDIR Navigator" "" "$pid" "^opening ended: 1;" "$log")
if [ -n "$nav" ]; then
  wait_until has_focus "$nav" || fail "the navigator did not take the keyboard"
  wait_for_line "^navigator: " "$log" "$pid" || fail "the navigator reported nothing"
  reports=$(lines_of "^navigator: " "$log")
  click_navigator "$log" patient 3 || fail "the navigator reported no third patient"
  wait_lines_above "$reports" "^navigator: " "$log" || fail "the navigator did not take the third patient"
  click_navigator "$log" ok || fail "the navigator reported no Ok"
fi
wait_for_line "boxes complete" "$log" "$pid" || fail "no study boxes"
has_first_tile() { [ -n "$(first_tile_place "$log")" ]; }
wait_until has_first_tile || fail "no tile"
read -r x y w h <<<"$(first_tile_place "$log")"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
wait_for_line " ready: " "$log" "$pid" || fail "the CT stack did not open"
[ -n "$(pids_of_program "$dir/Pixtrane.exe")" ] || fail "no engine runs"
shot_settled "$shots/display_lost_standalone.png" || true
lose_display
echo "stand-alone: the program ended with its display"

# 2. A session whose studies take a status on close.
run=session
dir="$work/$run"
mkdir -p "$dir"
copy_vistrel "$out" "$dir" Fetchbay.dll Markstow.exe
session=4251
"$2" "$dir/host" $session >/dev/null
# The English module, as the shipped ini names it: the tiles' colours.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[STUDY_STATUS]\nStatusOnClose=Reported\n' "$dir/host"; } >"$dir/Vistrel.ini"
unset VISTREL_HOST_STORE
before=$(cat "$dir/host/statuses/studies.txt")
start_display
log="$dir/log"
(cd "$dir" && exec env QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$log" 2>"$dir/err") &
pid=$!
wait_for_line "boxes complete: 2" "$log" "$pid" || fail "the session's patient is not shown"
wait_for_line " ready: " "$log" "$pid" || fail "no stack shown"
shot_settled "$shots/display_lost_session.png" 1280x990+0+0 || true
# The shown stack's tile as the English colour page paints it: its text area in the colour of a
# shown tile, "cSelected" (white under its white texts when the module was not loaded).
tile=$(first_tile_place "$log")
[ -n "$tile" ] || fail "the study box's tiles were not reported"
region_has_colour "$shots/display_lost_session.png" "$tile" "rgb(192,112,16)" ||
  fail "the shown tile ($tile) is not in the colour of a shown tile"
[ "$(cat "$dir/host/statuses/studies.txt")" = "$before" ] || fail "statuses changed before the close"
lose_display
# The study opened at the start (1.2, whose stack is shown) has the status on close (8); another
# patient's study keeps its own.
grep -qx "1.2.826.0.1.3680043.10.511.1.2=8" "$dir/host/statuses/studies.txt" ||
  fail "the opened study has no status on close: $(tr '\n' ' ' <"$dir/host/statuses/studies.txt")"
grep -qx "1.2.826.0.1.3680043.10.511.2.1=2" "$dir/host/statuses/studies.txt" || fail "another patient's study changed"
echo "session: the program ended with its display, the statuses on close given"
