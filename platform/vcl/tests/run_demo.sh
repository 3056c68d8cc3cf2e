#!/usr/bin/env bash
# Runs the demonstration form under Xvfb when it is there (falling back to the offscreen
# platform when there is none or the X server does not start) and checks that the
# screenshot was written.
set -euo pipefail
demo="$1"
out="$2"
source "$(dirname "$0")/../../../tests/tools/screen.sh"
rm -f "$out"
screen_lsan
screen_run_or_offscreen 1024x768x24 "$demo" "$out"
test -s "$out"
