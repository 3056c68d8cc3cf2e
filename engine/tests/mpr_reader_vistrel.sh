#!/usr/bin/env bash
# End to end under Xvfb: a reader's steps in the reconstruction view of Vistrel.exe, with real
# input (xdotool), in a session (key images and DICOM print belong to one): the host stand-in
# Fetchbay.dll over a store of one patient, pydicom's example CT made into 40 slices 2.5 mm
# apart (0.661 mm pixels) whose stack runs from the head to the feet, as a scanner writes it;
# key images switched on, DICOM print and the composer as shipped.
#   - the reader sets the bone window (1800/400) with F6 and presses "3D": the plane keeps it;
#   - in "3D" the context menu's Key images > Add key image (Yes), then DICOM Print > Print
#     Screen, and again the other way round: the engine lives on and no question comes
#     unasked; the key image and the composer's picture are the reconstruction (secondary
#     captures marked MPR, not the stack's first slice; dciodvfy clean);
#   - ten wheel notches down move the axial plane 25 mm towards the feet, as they move the
#     stack; ten notches up bring it back;
#   - the distance tool (the context menu's Tools > Measurement) draws a distance on the
#     coronal plane and does not zoom;
#   - the engine killed while the key-image question is open: the question goes with its window;
#     after Yes to starting the engine again no question stays over the new window.
# The engine's overlay dump (PIXTRANE_OVERLAY_DUMP) gives the plane's position, window and the
# distance drawn. Screenshots: screenshots/mpr_reader_*.png. Fails without Xvfb, xdotool,
# ImageMagick or dciodvfy (scripts/install-deps.sh installs them all).
#   mpr_reader_vistrel.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert dciodvfy
mkdir -p "$shots"
work=$(mktemp -d)
[ -n "${VISTREL_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# Markstow.exe: with key images on, every session start starts it to clean the key-image root.
copy_vistrel "$out" "$work" Uidsmith.dll QuillComposer.exe PrintManager.exe Vistrel.ini VOIPresets.ini Fetchbay.dll Markstow.exe
# The example's slices, the top one first (instance 1), under file IDs CT\CT0001 ...
/usr/bin/python3 "$source_dir/engine/tests/make_volume.py" "$work/made" --example 40
# The host's store: one patient, the CT with its DICOMDIR, chosen at start down to its series.
session=4245
mkdir -p "$work/host/P1/CT"
/usr/bin/python3 - "$work/made/example" "$work/host/P1/CT" <<'PY'
import os, sys
import pydicom
made, to = sys.argv[1], sys.argv[2]
files = sorted(os.listdir(made))
for k, name in enumerate(files):
    ds = pydicom.dcmread(os.path.join(made, name))
    n = len(files) - k  # the highest slice is the stack's first image
    ds.InstanceNumber = n
    ds.save_as(os.path.join(to, "CT%04d" % n), write_like_original=False)
PY
rm -rf "$work/made"
"$2" --build "$work/host/P1" >/dev/null
/usr/bin/python3 "$source_dir/tests/tools/one_patient_host.py" "$work/host" $session P1
mkdir -p "$work/keytemp"
printf '\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n[HOST]\nStoreFolder=%s\n' "$work/keytemp" "$work/host" >>"$work/Vistrel.ini"
unset VISTREL_HOST_STORE
find "$shots" -maxdepth 1 -name 'mpr_reader_*.png' -delete
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
export PIXTRANE_OVERLAY_DUMP="$work/overlay.txt"
fail() { echo "FAILED: \$*" >&2; import -window root "$shots/mpr_reader_failure.png" || true; exit 1; }
# Once the screen has settled after the step's own event.
shot() { shot_settled "$shots/mpr_reader_\$1.png"; }
wait_log() {  # PATTERN [SECONDS]: SECONDS, of older callers, is not used (the outer limit is)
  wait_until grep -q "\$1" "$work/log"
}
# Waits until the overlay dump has a line matching PATTERN.
wait_dump() {  # PATTERN [SECONDS]: SECONDS, of older callers, is not used (the outer limit is)
  wait_until grep -q "\$1" "$work/overlay.txt" 2>/dev/null
}
loc() { grep "^BL: Loc: " "$work/overlay.txt" | head -n 1 | sed 's/^BL: Loc: \(.*\) mm$/\1/'; }
transient() { ls "$work"/keytemp/*/*.ornkitmp 2>/dev/null | wc -l; }
engines() { pgrep -c -f "$work/Pixtrane.exe" || true; }
asked() { [ -n "\$(xdotool search --onlyvisible --name "\$1" 2>/dev/null || true)" ]; }
# Opens the stack window's context menu over the picture: its report, then its window.
open_menu() {
  open_context_menu \$at stack "$work/log" || fail "the context menu did not open"
}
# A session asks nothing at start: the host's start selection shows the CT, and the composer
# starts in the background, its window off the screen until a job brings it up. The program
# and the composer end with the run.
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
composer_pid() { pids_of_program "$work/QuillComposer.exe"; }
trap 'kill -9 \$pid \$(composer_pid) 2>/dev/null || true' EXIT
wait_log "ready: images 40" 90 || fail "the CT's stack is not ready"
wait_until eval '[ -n "\$(composer_pid)" ]' || fail "the session started no composer"
stack=\$(grep "ready: images 40;" "$work/log" | tail -n 1 | cut -d' ' -f2)
set -- \$(grep "^stack \$stack picture: " "$work/log" | tail -n 1 | cut -d' ' -f4-)
at="\$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))"
work="$work"
source "$source_dir/engine/tests/mpr_reader_vistrel_steps.sh"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
if [ "$rc" = 0 ]; then grep -i "pixtrane\|sanitizer" "$work/err" >&2 || true; else tail -n 80 "$work/err" >&2; fi
echo "exit code $rc"; tail -n 8 "$work/log"
[ "$rc" = 0 ]

# The key image and the printed picture: secondary captures of the plane, not of a slice.
printed=$(find "$work/composer_copy" -type f ! -name '*.xml' ! -name '*.JOB' -path '*/00000000/*' | head -n 1)
/usr/bin/python3 - "$work/key_image.dcm" "$printed" "$work/host/P1/CT/CT0001" <<'PY'
import sys
import numpy as np
import pydicom
first = pydicom.dcmread(sys.argv[3])
for path in sys.argv[1:3]:
    ds = pydicom.dcmread(path)
    kind = list(ds.ImageType)
    assert kind[-1] == "MPR", (path, kind)
    refs = len(ds.get("SourceImageSequence", []))
    print(path.split("/")[-1], kind, ds.Rows, ds.Columns, "spacing", list(ds.get("PixelSpacing", [])),
          "orientation", list(ds.get("PatientOrientation", [])), "sources", refs)
PY
for f in "$work/key_image.dcm" "$printed"; do
  report=$(dciodvfy "$f" 2>&1 || true)
  if echo "$report" | grep -q "^Error"; then echo "$report"; echo "dciodvfy refuses $f"; exit 1; fi
  echo "dciodvfy: $(basename "$f") without errors"
done
echo "screenshots: $shots/mpr_reader_*.png"
