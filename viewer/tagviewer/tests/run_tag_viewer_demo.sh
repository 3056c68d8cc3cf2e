#!/usr/bin/env bash
# Runs tag_viewer_demo under Xvfb on a generated CT stack with real input (xdotool): types
# "patient" into the search field, clicks the "Meaning" header twice, drags over two rows by
# three columns and presses Ctrl+C; then reads the clipboard from this process with xclip and
# compares it with the text the demo expects. Checks that the screenshot was written.
set -uo pipefail
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../../.."
source "$root/tests/tools/screen.sh"
drive() {
  files=$(ls "$3"/PID0001/ST1/SE1/IM* | sort)
  log="$out.log"
  rm -f "$out.stop" "$out.expected" "$out.clipboard"
  "$demo" "$out" $files > "$log" 2>&1 &
  pid=$!
  clip_ok=0
  if wait_for_line '^ready' "$log" $pid 600 && [ -n "${DISPLAY:-}" ]; then
    read -r _ sx sy mx my fx fy tx ty < <(grep '^ready' "$log")
    win=$(find_window "DICOM tags" "" $pid)
    xdotool mousemove "$sx" "$sy" click 1
    # The keys go to the window once it holds the keyboard.
    wait_until has_focus "$win" || echo "the demo's window did not take the keyboard"
    xdotool type --delay 60 patient
    # The demo reports the search's find.
    wait_for_line '^search: ' "$log" $pid || echo "the search found nothing"
    # Two single clicks, apart by more than a double click's interval: paced on purpose.
    xdotool mousemove "$mx" "$my" click 1
    sleep 0.8
    xdotool click 1
    wait_for_line '^meaning sort state ' "$log" $pid || echo "the meaning column was not sorted"
    xdotool mousemove "$fx" "$fy" mousedown 1
    # The moves a hand's pace apart, as a drag is made.
    for step in 1 2 3 4 5 6; do
      xdotool mousemove $((fx + (tx - fx) * step / 6)) $((fy + (ty - fy) * step / 6))
      sleep 0.05
    done
    xdotool mouseup 1
    # As a user types it: Ctrl held while C goes down and up (after the button's release, in
    # the order the server delivers them).
    xdotool keydown ctrl key c keyup ctrl
    # The demo writes what it expects once the clipboard holds it.
    wait_until test -s "$out.expected" || true
    # The clipboard as another program sees it.
    if timeout "$VISTREL_WAIT_LIMIT" xclip -o -selection clipboard > "$out.clipboard" && cmp -s "$out.clipboard" "$out.expected"; then
      clip_ok=1
    fi
    echo "clipboard read back with xclip: $(cat "$out.clipboard" | tr '\t\r\n' '|~/')"
  fi
  touch "$out.stop"
  # The demo ends once it sees the stop file; one that does not is named and ended, its log shown.
  wait_until process_ended $pid || { echo "the demo did not end after the stop"; kill -9 $pid; }
  wait $pid
  rc=$?
  cat "$log"
  [ $rc -eq 0 ] && [ $clip_ok -eq 1 ] || { echo "clipboard matches: $clip_ok, demo status $rc"; return 1; }
  return 0
}
if [ "${4:-}" = "--inside" ]; then
  drive "$@"
  exit $?
fi
set -e
mkdir -p "$(dirname "$out")"
rm -f "$out"
set_dir=$(mktemp -d)
trap 'rm -rf "$set_dir"' EXIT
/usr/bin/python3 "$root/tests/tools/make_viewer_fileset.py" "$set_dir" >/dev/null
screen_lsan
screen_run 1024x768x24 env QT_QPA_PLATFORM=xcb bash "$0" "$demo" "$out" "$set_dir" --inside
test -s "$out"
