#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on four file sets, each built by the file set's own reading
# (dicom_dump --build), with the engine's overlay dump (PIXTRANE_OVERLAY_DUMP) giving the texts:
#   - a CT disc of 0 to 80 HU padded with -1024 HU, no window in the file: the automatic window
#     spans the disc (W: 81) and the padding is black (screenshots/pictures_padded_ct.png);
#   - an enhanced MR of three frames with windows of their own (C100/W200, C500/W1000,
#     C1000/W2000), stepped with the wheel: each frame in its own window
#     (screenshots/pictures_frame_window_1.png to _3.png);
#   - a CR without a plane, Patient Orientation L\F: the markers R, H, L, F
#     (screenshots/pictures_cr_markers.png);
#   - pydicom's native YBR_FULL_422 image, taken into the file set and shown
#     (screenshots/pictures_ybr_422.png);
#   - a DX of MONOCHROME1 with Presentation LUT Shape INVERSE: inverted once, stored 3276 under
#     C2048/W4096 drawn 51 (screenshots/pictures_dx_inverse.png);
#   - an image of segmented palette tables (pydicom's WINTER palette), drawn
#     (screenshots/pictures_segmented.png); one whose tables cannot be expanded: the reason in
#     the picture and the dump (screenshots/pictures_refused.png).
# Fails without Xvfb, xdotool or ImageMagick.
#   pictures_vistrel.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
dicom_dump="$2"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
mkdir -p "$shots"
work=$(mktemp -d)
[ -n "${VISTREL_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
screen_lsan
/usr/bin/python3 "$source_dir/engine/tests/make_stacks.py" "$work/made" >/dev/null

# make_set NAME FILE: a file set in $work/NAME holding FILE.
make_set() {
  mkdir -p "$work/$1/DATA/IMG"
  cp "$2" "$work/$1/DATA/IMG/IM0001"
  "$dicom_dump" --build "$work/$1/DATA" >/dev/null
  mv "$work/$1/DATA"/* "$work/$1/" && rmdir "$work/$1/DATA"
  copy_vistrel "$out" "$work/$1" Vistrel.ini
}
make_set padded_ct "$work/made/padded/air.dcm"
make_set frames "$work/made/enhanced/windows.dcm"
make_set cr "$work/made/cr/cr.dcm"
make_set dx_inverse "$work/made/shapes/1_inverse.dcm"
make_set segmented "$work/made/segmented/winter.dcm"
make_set refused "$work/made/segmented/hostile.dcm"
make_set ybr "$(/usr/bin/python3 -c "from pydicom.data import get_testdata_file; print(get_testdata_file('SC_ybr_full_422_uncompressed.dcm'))")"
rm -f "$shots"/pictures_*.png

# run_case NAME: the program in $work/NAME; its steps.sh runs inside once the stack is ready,
# with $at the middle of the picture.
run_case() {
  local name="$1" dir="$work/$1"
  cat >"$dir/inside.sh" <<INNER
set -euo pipefail
cd "$dir"
source "$source_dir/tests/tools/screen.sh"
export PIXTRANE_OVERLAY_DUMP="$dir/overlay.txt"
shots="$shots"
fail() { echo "FAILED $name: \$*" >&2; import -window root "$shots/pictures_${name}_failure.png" || true; exit 1; }
wait_dump() { wait_until grep -q "\$1" "$dir/overlay.txt" 2>/dev/null; }
vistrel_start_up "$dir/log" "$dir/err" optional
pid=\$vistrel_pid
wait_for_line " ready: " "$dir/log" "\$pid" || fail "no stack window"
wait_dump "^at TL " || fail "no overlay drawn"
stack=\$(grep " ready: " "$dir/log" | tail -n 1 | cut -d' ' -f2)
picture=\$(grep "^stack \$stack picture: " "$dir/log" | tail -n 1 | cut -d' ' -f4-)
set -- \$picture
at="\$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 ))"
source "$dir/steps.sh"
INNER
  local rc=0
  screen_run 1024x768x24 bash "$dir/inside.sh" || rc=$?
  if [ "$rc" != 0 ]; then
    tail -n 30 "$dir/err" "$dir/log" 2>/dev/null
    return 1
  fi
  grep -i "sanitizer" "$dir/err" >&2 && return 1
  echo "$name: overlay"
  grep -v "^at " "$dir/overlay.txt" | sed 's/^/  /'
}

cat >"$work/padded_ct/steps.sh" <<'STEPS'
grep -q "^BR: W: 81 C: 4[01]$" overlay.txt || fail "not the disc's window: $(grep '^BR: ' overlay.txt | tr '\n' ' ')"
shot_settled "$shots/pictures_padded_ct.png"
STEPS

cat >"$work/frames/steps.sh" <<'STEPS'
grep -q "^BR: W: 200 C: 100$" overlay.txt || fail "not frame 1's window: $(grep '^BR: ' overlay.txt | tr '\n' ' ')"
shot_settled "$shots/pictures_frame_window_1.png"
xdotool mousemove $at
# Notches a hand's pace apart, each waited for in the dump.
for frame in 2 3; do
  sleep 0.3
  xdotool click 5
  wait_dump "^BL: Fr: $frame/3$" || fail "no step to frame $frame"
  shot_settled "$shots/pictures_frame_window_$frame.png"
done
grep -q "^BR: W: 2000 C: 1000$" overlay.txt || fail "not frame 3's window: $(grep '^BR: ' overlay.txt | tr '\n' ' ')"
STEPS

cat >"$work/cr/steps.sh" <<'STEPS'
markers=$(grep '^[LTRB]: ' overlay.txt | tr '\n' ' ')
[ "$markers" = "L: R T: H R: L B: F " ] || fail "not the markers of L\\F: $markers"
shot_settled "$shots/pictures_cr_markers.png"
STEPS

cat >"$work/ybr/steps.sh" <<'STEPS'
shot_settled "$shots/pictures_ybr_422.png"
STEPS

# The screen's grey at a point of the picture, as a fraction of its width and height.
cat >"$work/grey_at.sh" <<'GREY'
grey_at() {
  local shot="$1" fx="$2" fy="$3"
  set -- $picture
  convert "$shot" -format "%[fx:int(255*p{$(( $1 + $3 * fx / 100 )),$(( $2 + $4 * fy / 100 ))}.r+0.5)]" info:
}
GREY

cat >"$work/dx_inverse/steps.sh" <<STEPS
source "$work/grey_at.sh"
shot_settled "\$shots/pictures_dx_inverse.png"
# The patch of stored 3276 (third across, third down of 8 x 6 patches).
grey=\$(grey_at "\$shots/pictures_dx_inverse.png" 31 42)
[ "\$grey" -ge 50 ] && [ "\$grey" -le 52 ] || fail "stored 3276 drawn \$grey, not 51"
STEPS

cat >"$work/segmented/steps.sh" <<'STEPS'
grep -q "^refused: " overlay.txt && fail "refused: $(grep '^refused: ' overlay.txt)"
shot_settled "$shots/pictures_segmented.png"
STEPS

cat >"$work/refused/steps.sh" <<'STEPS'
reason="The Segmented Red Palette Color Lookup Table Data cannot be expanded: the segment at value 3 copies indirect segments nested more than 8 deep."
grep -qxF "refused: $reason" overlay.txt || fail "not the reason: $(grep '^refused: ' overlay.txt)"
shot_settled "$shots/pictures_refused.png"
STEPS

failures=0
for name in padded_ct frames cr ybr dx_inverse segmented refused; do
  run_case "$name" || failures=$((failures + 1))
done
[ "$failures" = 0 ] || exit 1
echo "ok: screenshots $shots/pictures_padded_ct.png, pictures_frame_window_1.png to _3.png," \
  "pictures_cr_markers.png, pictures_ybr_422.png, pictures_dx_inverse.png, pictures_segmented.png," \
  "pictures_refused.png"
