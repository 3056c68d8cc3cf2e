#!/usr/bin/env bash
# End to end under Xvfb on the bundled sample: Vistrel.exe taken to the sample's CT with real
# input (xdotool; the start-up navigator's patient row clicked, then Return, its Ok), the stack
# window's picture-export dialog opened, and Home, End, F11 and F12 typed into its path field.
# The keys belong to the dialog: Home and End move the cursor in the field (a character typed
# after each lands at the start and at the end of the path, read back through the clipboard),
# F11 and F12 change nothing; the main window neither steps through the stacks nor applies a
# hanging protocol, and the stack window stays as it was. Then Enter and Escape: the patient
# navigator opened from the main window closes on Escape, the patient and the stack window
# staying; the export dialog closes on Escape in its path field without writing, and Return
# there writes the picture, as Ok does.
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

# The whole text of the focused field, through the clipboard, once it differs from PREVIOUS:
# the clipboard holds the old text until the program has taken the keys typed before.
#   field_text PREVIOUS
field_text() {
  local previous="$1" text=""
  xdotool key ctrl+a ctrl+c
  copied() { text=$(xclip -o -selection clipboard 2>/dev/null || true); [ "$text" != "$previous" ]; }
  wait_until copied || true
  printf '%s' "$text"
}

steps() {
  cd "$out"
  log=$(mktemp)
  # The sample's six patients: the navigator always opens (its CT patient is the third row).
  vistrel_start_up "$log" "$log" required 3 key || { cat "$log"; rm -f "$log"; return 1; }
  trap '{ kill -9 $vistrel_pid && wait $vistrel_pid; } 2>/dev/null || true; rm -f "$log"' EXIT
  win=$(find_window "^Vistrel$")
  # The program opens the CT patient's study and selects the tile of the stack it shows: a click
  # on that tile, where the program reported it, opens (or selects again) the CT's stack window.
  click_selected_tile "$log" || { echo "the program selected no tile of the CT's study"; cat "$log"; return 1; }
  wait_for_line " ready: " "$log" "$vistrel_pid" || { echo "the CT stack did not open"; cat "$log"; return 1; }
  xdotool mousemove --window "$win" 700 95  # the tool bar shows while the pointer is over the top
  shot_settled "$shots/dialog_keys_before.png"
  local made hp
  made=$(grep -c " made; " "$log" || true)
  hp=$(grep -c "^hp apply\|^hp command" "$log" || true)

  click_button BMP "$log" || { echo "FAILED: the program reported no button BMP"; return 1; }
  local dialog
  dialog=$(find_window "^export to image$")
  [ -n "$dialog" ] || { echo "FAILED: no export dialog"; return 1; }
  # Shown and active: the field takes the click and the keys.
  wait_until has_focus "$dialog" || { echo "FAILED: the export dialog did not take the keyboard"; return 1; }
  xdotool mousemove --window "$dialog" 200 165 click 1  # into the path field
  local before after
  before=$(field_text "")
  echo "path field: $before"
  [ -n "$before" ] || { echo "FAILED: the path field is empty"; return 1; }
  xdotool key Home
  xdotool type "A"
  xdotool key End
  xdotool type "Z"
  xdotool key F11
  xdotool key F12
  # The copy typed after F11 and F12 comes to the clipboard once the program has taken them.
  after=$(field_text "$before")
  echo "after Home A End Z F11 F12: $after"
  # End takes the selection away: the picture shows the typed text as it stands.
  xdotool key End
  shot_settled "$shots/dialog_keys_typed.png"
  [ "$after" = "A${before}Z" ] || { echo "FAILED: the keys did not move the cursor in the field"; return 1; }
  xdotool mousemove --window "$dialog" 368 387 click 1  # Cancel
  dialog_closed() { ! xdotool search --onlyvisible --name "^export to image$" >/dev/null 2>&1; }
  wait_until dialog_closed || { echo "FAILED: the dialog did not close on Cancel"; return 1; }
  # What the keys could have set going (a stack window, a protocol) was posted while the dialog
  # ran: the main window's File menu answering next comes after it.
  open_button_menu File file "$log" || { echo "FAILED: the File menu did not open after the dialog"; return 1; }
  xdotool key Escape
  wait_until eval '! menu_shown' || { echo "FAILED: the File menu did not close"; return 1; }
  shot_settled "$shots/dialog_keys_after.png"
  [ "$(grep -c " made; " "$log" || true)" = "$made" ] || { echo "FAILED: a stack window was made meanwhile"; return 1; }
  [ "$(grep -c "^hp apply\|^hp command" "$log" || true)" = "$hp" ] ||
    { echo "FAILED: a hanging protocol acted"; return 1; }
  [ -z "$(find "$HOME/Pictures" -type f)" ] || { echo "FAILED: the cancelled dialog wrote a file"; return 1; }
  kill -0 "$vistrel_pid" || { echo "FAILED: Vistrel.exe ended"; return 1; }
  echo "the stack window and its protocol stayed: $made stack windows made, $hp protocol commands"

  # Escape in the patient navigator, the keyboard in its patient rows: it closes as Cancel does,
  # and the patient and its stack window stay.
  click_button Patients "$log" || { echo "FAILED: the program reported no button Patients"; return 1; }
  local nav
  nav=$(find_window "DICOMDIR Navigator" "" "$vistrel_pid")
  [ -n "$nav" ] || { echo "FAILED: no patient navigator"; return 1; }
  wait_until has_focus "$nav" || { echo "FAILED: the navigator did not take the keyboard"; return 1; }
  shot_settled "$shots/dialog_keys_navigator.png"
  xdotool key Escape
  navigator_closed() { ! xdotool search --onlyvisible --name "DICOMDIR Navigator" >/dev/null 2>&1; }
  wait_until navigator_closed || { echo "FAILED: the navigator did not close on Escape"; return 1; }
  shot_settled "$shots/dialog_keys_navigator_escaped.png"
  [ "$(grep -c " made; " "$log" || true)" = "$made" ] || { echo "FAILED: Escape in the navigator made a stack window"; return 1; }
  echo "Escape closed the navigator"

  # Escape in the export dialog's path field closes it as Cancel does; Return there writes the
  # picture as Ok does, and the dialog closes.
  export_dialog() {
    click_button BMP "$log" || { echo "FAILED: the program reported no button BMP"; return 1; }
    dialog=$(find_window "^export to image$")
    [ -n "$dialog" ] || { echo "FAILED: no export dialog"; return 1; }
    wait_until has_focus "$dialog" || { echo "FAILED: the export dialog did not take the keyboard"; return 1; }
    xdotool mousemove --window "$dialog" 200 165 click 1  # into the path field
  }
  export_dialog || return 1
  xdotool key Escape
  wait_until dialog_closed || { echo "FAILED: the dialog did not close on Escape"; return 1; }
  [ -z "$(find "$HOME/Pictures" -type f)" ] || { echo "FAILED: Escape in the dialog wrote a file"; return 1; }
  echo "Escape closed the export dialog, nothing written"
  export_dialog || return 1
  shot_settled "$shots/dialog_keys_export_before_return.png"
  xdotool key Return
  written() { [ -n "$(find "$HOME/Pictures" -type f -name '*.jpg')" ]; }
  wait_until written || { echo "FAILED: Return in the dialog wrote no picture"; return 1; }
  wait_until dialog_closed || { echo "FAILED: the dialog did not close after the picture was written"; return 1; }
  shot_settled "$shots/dialog_keys_export_returned.png"
  echo "Return wrote $(find "$HOME/Pictures" -type f -name '*.jpg')"
  kill -0 "$vistrel_pid" || { echo "FAILED: Vistrel.exe ended"; return 1; }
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
