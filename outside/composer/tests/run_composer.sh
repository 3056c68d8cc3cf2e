#!/usr/bin/env bash
# QuillComposer.exe under Xvfb, driven by ComposerDriver as the workstation drives it: it starts
# with the exact command line, without activation, and answers CAN_CLOSE with YES while it has
# no job with no window on the screen (started in the background it covers nothing and takes no
# input); NO once a job of six images came (it finds the job file by itself), still with no
# window; ACTIVATE shows its window, and a second ACTIVATE brings it to the front from under
# another program's window (the X stacking order; Xvfb has no window manager), shows the job's
# page (screenshot out/screenshots/quill_composer_page.png), prints it to a PDF on a real click
# of Print (out/screenshots/quill_composer_printed.png) under the next number beside an earlier
# run's PDF, which stays as it was, whose pictures carry their corner notes
# as on screen (check_printed.py), then answers YES and ends on CLOSE.
set -euo pipefail
out=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
# shellcheck source=../../../tests/tools/screen.sh
. "$src/tests/tools/screen.sh"
screen_require xdotool import display xwininfo
screen_lsan
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/screenshots"

# The place of a top-level window in the stacking order: its line among the root's children,
# which xwininfo lists from the top down.
stack_place() {
  xwininfo -root -children | grep -n "^ *$(printf '0x%x' "$1") " | cut -d: -f1
}

# Whether window $1 lies above window $2.
stacked_above() {
  local upper lower
  upper=$(stack_place "$1") lower=$(stack_place "$2")
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -lt "$lower" ]
}

steps() {
  local log="$work/driver.log"
  "$out/ComposerDriver" "$out" "$work" "$src/outside/printmanager/tests/make_sc_images.py" >"$log" 2>"$work/driver.err" &
  local driver=$!
  wait_for_line '^EMPTY' "$log" $driver 600 || { cat "$log" "$work/driver.err"; return 1; }
  # The composer answers the workstation (its watch runs) and shows no window yet.
  local early
  early=$(xdotool search --onlyvisible --name "Quill Composer" 2>/dev/null || true)
  echo "composer windows before a job or ACTIVATE: ${early:-none}"
  [ -z "$early" ] || { echo "the composer started without activation shows its window"; return 1; }
  screen_shot "$out/screenshots/quill_composer_background.png"
  touch "$work/empty-checked"
  wait_for_line '^JOB' "$log" $driver 600 || { cat "$log" "$work/driver.err"; return 1; }
  # It holds the job (CAN_CLOSE is NO) and is still not activated: no window yet.
  early=$(xdotool search --onlyvisible --name "Quill Composer" 2>/dev/null || true)
  echo "composer windows with a job before ACTIVATE: ${early:-none}"
  [ -z "$early" ] || { echo "a job brought up the composer started without activation"; return 1; }
  touch "$work/job-checked"
  wait_for_line '^COVER' "$log" $driver 600 || { cat "$log" "$work/driver.err"; return 1; }
  # ACTIVATE showed the window.
  local window cover cover_pid raised=""
  window=$(find_window "Quill Composer")
  [ -n "$window" ] || { echo "no composer window on the screen after ACTIVATE"; return 1; }
  # Another program's window, mapped after the composer's: it lies above it.
  display -title "Cover" -geometry 1000x700+0+0 -size 1000x700 xc:gray &
  cover_pid=$!
  cover=$(find_window "Cover")
  [ -n "$cover" ] || { echo "no covering window"; return 1; }
  stacked_above "$cover" "$window" ||
    { echo "the covering window is not above the composer"; xwininfo -root -children; return 1; }
  touch "$work/covered"
  wait_for_line '^SHOT' "$log" $driver 600 || { cat "$log" "$work/driver.err"; return 1; }
  for _ in $(wait_steps 0.1); do
    if stacked_above "$window" "$cover"; then raised=yes; break; fi
    sleep 0.1
  done
  echo "ACTIVATED ${raised:-no}"
  xwininfo -root -children | grep -E '"(Quill Composer|Cover)"'
  kill "$cover_pid" 2>/dev/null || true
  wait "$cover_pid" 2>/dev/null || true
  [ -n "$raised" ] || { echo "the composer did not come to the front"; return 1; }
  sleep 1
  screen_shot "$out/screenshots/quill_composer_page.png"
  touch "$work/shot-done"
  wait_for_line '^PRINT' "$log" $driver 600 || { cat "$log" "$work/driver.err"; return 1; }
  # An earlier run's PDF in the output folder: it is not replaced, the print takes the next number.
  local root earlier
  root=$(dirname "$(ls -d "$work"/*/00000000 | head -n 1)")
  mkdir -p "$root/Printed"
  earlier="$root/Printed/composer-1.pdf"
  echo "an earlier run's PDF" >"$earlier"
  # A real click on Print (window-relative: the button at 100..180, 5..31 of the tool strip).
  xdotool mousemove --window "$window" 140 18 click 1
  local pdf=""
  for _ in $(wait_steps 0.1); do
    [ -f "$root/Printed/composer-2.pdf" ] && { pdf="$root/Printed/composer-2.pdf"; break; }
    sleep 0.1
  done
  [ -n "$pdf" ] || { echo "no PDF printed"; ls -la "$root/Printed"; return 1; }
  [ "$(cat "$earlier")" = "an earlier run's PDF" ] || { echo "the earlier PDF was replaced"; return 1; }
  [ -z "$(ls "$root/Printed" | grep -v '^composer-[12]\.pdf$')" ] || { echo "left in Printed:"; ls "$root/Printed"; return 1; }
  pdftoppm -r 100 -png "$pdf" "$work/printed" && cp "$work"/printed*.png "$out/screenshots/quill_composer_printed.png"
  touch "$work/print-done"
  local status=0
  wait $driver || status=$?
  cat "$log"
  # The function runs without errexit (bash -c): every check counts through the && chain.
  [ "$status" -eq 0 ] || { echo "ComposerDriver failed ($status):"; cat "$work/driver.err"; return 1; }
  grep -q '^COMMAND "'"$out"'/QuillComposer.exe" "'"$work"'/[0-9a-f-]*" [0-9a-f-]*$' "$log" &&
    grep -q '^CANCLOSE_EMPTY yes$' "$log" &&
    grep -q '^CANCLOSE_JOB no$' "$log" &&
    grep -q '^CANCLOSE_PRINTED yes$' "$log" &&
    grep -q '^CLOSED yes$' "$log" &&
    /usr/bin/python3 "$src/outside/composer/tests/check_printed.py" "$pdf" "$(dirname "$(dirname "$pdf")")/00000000" 3 2
}
export -f steps wait_for_line wait_steps find_window screen_shot stack_place stacked_above
export out src work
screen_run 1280x800x24 env QT_QPA_PLATFORM=xcb bash -c steps
