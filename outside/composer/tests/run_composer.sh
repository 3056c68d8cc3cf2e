#!/usr/bin/env bash
# QuillComposer.exe under Xvfb, driven by ComposerDriver as the workstation drives it: it starts
# with the exact command line, answers CAN_CLOSE with YES while it has no job, NO once a job of
# six images came (it finds the job file by itself), shows the job's page (screenshot
# out/screenshots/quill_composer_page.png), prints it to a PDF on a real click of Print, then
# answers YES and ends on CLOSE.
set -euo pipefail
out=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
# shellcheck source=../../../tests/tools/screen.sh
. "$src/tests/tools/screen.sh"
screen_require xdotool import
screen_lsan
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/screenshots"

steps() {
  local log="$work/driver.log"
  "$out/ComposerDriver" "$out" "$work" "$src/outside/printmanager/tests/make_sc_images.py" >"$log" 2>"$work/driver.err" &
  local driver=$!
  wait_for_line '^SHOT' "$log" $driver 600 || { cat "$log" "$work/driver.err"; return 1; }
  local window
  window=$(find_window "Quill Composer" 30)
  [ -n "$window" ] || { echo "no composer window"; return 1; }
  sleep 1
  screen_shot "$out/screenshots/quill_composer_page.png"
  touch "$work/shot-done"
  wait_for_line '^PRINT' "$log" $driver 600
  # A real click on Print (window-relative: the button at 100..180, 5..31 of the tool strip).
  xdotool mousemove --window "$window" 140 18 click 1
  local pdf
  for _ in $(seq 1 300); do
    pdf=$(ls "$work"/*/Printed/*.pdf 2>/dev/null | head -n 1 || true)
    [ -n "$pdf" ] && break
    sleep 0.1
  done
  [ -n "$pdf" ] || { echo "no PDF printed"; return 1; }
  pdftoppm -r 40 -png "$pdf" "$work/printed" && cp "$work"/printed*.png "$out/screenshots/quill_composer_printed.png"
  touch "$work/print-done"
  wait $driver
  cat "$log"
  grep -q '^COMMAND "'"$out"'/QuillComposer.exe" "'"$work"'/[0-9a-f-]*" [0-9a-f-]*$' "$log"
  grep -q '^CANCLOSE_EMPTY yes$' "$log"
  grep -q '^CANCLOSE_JOB no$' "$log"
  grep -q '^CANCLOSE_PRINTED yes$' "$log"
  grep -q '^CLOSED yes$' "$log"
}
export -f steps wait_for_line find_window screen_shot
export out src work
screen_run 1280x800x24 env QT_QPA_PLATFORM=xcb bash -c steps
