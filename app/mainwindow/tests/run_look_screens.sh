#!/usr/bin/env bash
# Under Xvfb: the main window dressed from the English module, its caption before any patient
# and at "patient 2/3:" and the message line flashing; a real click (xdotool) dismisses the first
# message. Checks that every screenshot was written. Fails without Xvfb or xdotool.
set -euo pipefail
program="$1"
folder="$2"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
screen_require xdotool
shots="caption_before_first_patient.png main_window_look.png caption_patient_2_of_3.png skinned_toolbar.png message_line_flash_on.png
message_line_flash_off.png message_line_after_click.png"
mkdir -p "$folder"
for f in $shots; do rm -f "$folder/$f"; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
QT_QPA_PLATFORM=xcb "$program" "$folder" >"$work/log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
for i in \$(wait_steps 0.1); do
  grep -q '^click ' "$work/log" && break
  sleep 0.1
done
line=\$(grep '^click ' "$work/log" | head -n 1 || true)
if [ -n "\$line" ]; then
  set -- \$line
  xdotool mousemove "\$2" "\$3" click 1
fi
status=0
wait \$pid || status=\$?
trap - EXIT
exit \$status
INNER
status=0
export -f wait_steps
screen_run 1280x1024x24 timeout 600 bash "$work/inside.sh" || status=$?
cat "$work/log"
if [ "$status" -ne 0 ]; then
  cat "$work/err" >&2
  exit "$status"
fi
for f in $shots; do
  test -s "$folder/$f"
done
