#!/usr/bin/env bash
# Runs tools_demo under Xvfb: the left panel shows the sample CT (or the CT of the engine
# tests when there is no sample), the right one a sagittal slice generated in its frame of
# reference; xdotool draws one measurement of each kind with the real mouse (a text annotation
# with a mixed-case text), then holds the magnifier down while the demo saves the screenshot.
# Below, a third panel shows a generated CT slice under a presentation state with shutters,
# overlays and a mixed-case text of two scripts. Without Xvfb or xdotool it fails.
set -euo pipefail
demo="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tests/tools/screen.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ct="SAMPLE/CT1/CT/IM0001"
/usr/bin/python3 "$here/make_stacks.py" "$work/stacks" > /dev/null
[ -f "$ct" ] || ct="$work/stacks/ct/ct000.dcm"
/usr/bin/python3 "$here/make_sagittal.py" "$ct" "$work/sag.dcm"
mkdir -p "$(dirname "$out")"
rm -f "$out"
screen_lsan
screen_run 1024x768x24 env QT_QPA_PLATFORM=xcb bash "$here/tools_demo_input.sh" "$demo" "$out" "$ct" "$work/sag.dcm" \
  "$work/stacks/ovl/ov000.dcm" "$work/stacks/ps/labelled.dcm"
test -s "$out"
