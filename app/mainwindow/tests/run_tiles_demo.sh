#!/usr/bin/env bash
# Runs the tiles demonstration under Xvfb when it and xdotool are there (offscreen otherwise)
# and checks that the screenshot was written.
set -euo pipefail
demo="$1"
generator="$2"
scratch="$3"
out="$4"
supp="$5"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
rm -f "$out"
mkdir -p "$(dirname "$out")"
screen_lsan "$supp"
screen_run_input_or_offscreen 1280x1024x24 "$demo" "$generator" "$scratch" "$out"
rm -rf "$scratch"
test -s "$out"
