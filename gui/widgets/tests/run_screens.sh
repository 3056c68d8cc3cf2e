#!/usr/bin/env bash
# Runs the widget screens under Xvfb (xdotool moves the real pointer) when it is there, else
# on the offscreen platform, and checks that every screenshot was written.
set -euo pipefail
program="$1"
folder="$2"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
shots="popup_item_painter.png study_status_dropdown.png free_matrix_chooser.png"
for f in $shots; do rm -f "$folder/$f"; done
screen_lsan
screen_run_or_offscreen 1024x768x24 "$program" "$folder"
for f in $shots; do
  test -s "$folder/$f"
done
