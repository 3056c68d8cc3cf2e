#!/usr/bin/env bash
# End to end under Xvfb on the bundled sample: Vistrel.exe taken to the sample's CT with real
# input (xdotool), the stack window's picture-export dialog opened, and Home, End, F11 and F12
# typed into its path field. The keys belong to the dialog: Home and End move the cursor in
# the field (a character typed after each lands at the start and at the end of the path, read
# back through the clipboard), F11 and F12 change nothing; the main window neither steps
# through the stacks nor applies a hanging protocol, and the stack window stays as it was.
# Screenshots: OUT/screenshots/dialog_keys_*.png. Fails without Xvfb, xdotool, xclip
# or import.
#   run_dialog_keys.sh OUT
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool xclip import
shots="$out/screenshots"
mkdir -p "$shots"
if [ "${2:-}" != --inside ]; then
  home=$(mktemp -d)
  export HOME="$home/home"
  mkdir -p "$HOME/Pictures"
fi

# The whole text of the focused field, through the clipboard.
field_text() {
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard
}

steps() {
  cd "$out"
  log=$(mktemp)
  vistrel_start_up "$log" "$log" optional 124 135 || { cat "$log"; rm -f "$log"; return 1; }
  trap '{ kill -9 $vistrel_pid && wait $vistrel_pid; } 2>/dev/null || true; rm -f "$log"' EXIT
  sleep 1
  win=$(find_window "^Vistrel$")
  xdotool mousemove --window "$win" 101 200 click 1
  for _ in $(wait_steps 0.2); do grep -q " ready: " "$log" && break; sleep 0.2; done
  sleep 2
  grep -q " ready: " "$log" || { echo "the CT stack did not open"; cat "$log"; return 1; }
  xdotool mousemove --window "$win" 700 95  # the tool bar shows while the pointer is over the top
  sleep 1.5
  import -window root "$shots/dialog_keys_before.png"
  local made hp
  made=$(grep -c " made; " "$log" || true)
  hp=$(grep -c "^hp apply\|^hp command" "$log" || true)

  click_button BMP "$log" || { echo "FAILED: the program reported no button BMP"; return 1; }
  local dialog
  dialog=$(find_window "^export to image$")
  [ -n "$dialog" ] || { echo "FAILED: no export dialog"; return 1; }
  sleep 1
  xdotool mousemove --window "$dialog" 200 101 click 1  # into the path field
  sleep 0.3
  local before after
  before=$(field_text)
  echo "path field: $before"
  [ -n "$before" ] || { echo "FAILED: the path field is empty"; return 1; }
  xdotool key Home
  xdotool type "A"
  xdotool key End
  xdotool type "Z"
  xdotool key F11
  sleep 0.5
  xdotool key F12
  sleep 1
  import -window root "$shots/dialog_keys_typed.png"
  after=$(field_text)
  echo "after Home A End Z F11 F12: $after"
  [ "$after" = "A${before}Z" ] || { echo "FAILED: the keys did not move the cursor in the field"; return 1; }
  xdotool mousemove --window "$dialog" 368 257 click 1  # Cancel
  sleep 2
  if xdotool search --onlyvisible --name "^export to image$" >/dev/null 2>&1; then
    echo "FAILED: the dialog did not close on Cancel"
    return 1
  fi
  import -window root "$shots/dialog_keys_after.png"
  [ "$(grep -c " made; " "$log" || true)" = "$made" ] || { echo "FAILED: a stack window was made meanwhile"; return 1; }
  [ "$(grep -c "^hp apply\|^hp command" "$log" || true)" = "$hp" ] ||
    { echo "FAILED: a hanging protocol acted"; return 1; }
  [ -z "$(find "$HOME/Pictures" -type f)" ] || { echo "FAILED: the cancelled dialog wrote a file"; return 1; }
  kill -0 "$vistrel_pid" || { echo "FAILED: Vistrel.exe ended"; return 1; }
  echo "the stack window and its protocol stayed: $made stack windows made, $hp protocol commands"
}
if [ "${2:-}" = --inside ]; then
  export QT_QPA_PLATFORM=xcb  # the real X server, whatever the test environment says
  steps
else
  status=0
  screen_run 1280x1024x24 bash "$0" "$out" --inside || status=$?
  rm -rf "$home"
  exit $status
fi
