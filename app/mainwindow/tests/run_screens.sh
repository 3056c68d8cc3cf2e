#!/usr/bin/env bash
# Runs the form screens under Xvfb when it is there, else on the offscreen platform, and
# checks that every screenshot was written.
set -euo pipefail
program="$1"
folder="$2"
splash="$3"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
shots="about_question.png about_window.png loading_bar.png"
for f in $shots; do rm -f "$folder/$f"; done
screen_lsan
screen_run_or_offscreen 1024x768x24 "$program" "$folder" "$splash"
for f in $shots; do
  test -s "$folder/$f"
done
