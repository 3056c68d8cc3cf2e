#!/usr/bin/env bash
# Runs the studies panel demonstration under Xvfb when it and xdotool are there (offscreen otherwise)
# and checks that the screenshot was written.
set -euo pipefail
demo="$1"
out="$2"
supp="$3"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
rm -f "$out"
screen_lsan "$supp"
screen_run_input_or_offscreen 1280x1024x24 "$demo" "$out"
test -s "$out"
