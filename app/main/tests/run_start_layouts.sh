#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on the bundled sample (six patients, so the patient
# navigator opens at start), left through Cancel, through Ok on the first patient and through
# Ok on the CT patient. The first patient has one study holding one stack, so the start lays out
# the shown study by its first protocol every way: the first patient's single MR stack by
# "MR 2x2" (after Cancel as through Ok: a quarter of the client area), the CT patient's single
# stack by "CT: soft tissue". Every way the matrix is the protocol's and every stack window
# fills its cell, read from the program's layout report line; for the CT the cell is the whole
# client area. At scale 2 (QT_SCALE_FACTOR=2, the screen 640 x 512 to the program) the navigator
# stands within the screen and its Ok closes it, and the first patient's stack window then has
# room in the client area and shows its picture. Screenshots: screenshots/start_cancel.png,
# start_ok_first.png, start_ok.png, start_scale2_navigator.png and start_scale2.png.
# Fails without Xvfb, xdotool, import or convert.
#   run_start_layouts.sh OUT
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
[ -e "$out/DICOMDIR" ] && [ -d "$out/SAMPLE" ] || { echo "no bundled sample in $out (the build makes it)" >&2; exit 1; }
mkdir -p "$shots"
rm -f "$shots"/start_cancel*.png "$shots"/start_ok*.png "$shots"/start_scale2*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Vistrel.ini Hangwright.dll HangingProtocol.xml VOIPresets.ini PaletteColorPresets.ini \
  InfoScreen.ini || { echo "no Vistrel.exe in $out"; exit 1; }
cp -r "$out/DICOMDIR" "$out/SAMPLE" "$work/"
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
way=\$1
log="$work/log.\$way"
scale=1
[ "\$way" != scale2 ] || scale=2
# The program reports its places at its own scale; the clicks multiply them into screen pixels.
export VISTREL_SCREEN_SCALE=\$scale
fail() { echo "\$way: \$1"; import -window root "$shots/start_\${way}_failure.png" || true; exit 1; }
QT_SCALE_FACTOR=\$scale QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"\$log" 2>"$work/err.\$way" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
about=\$(find_window "About Vistrel" "" \$pid)
[ -n "\$about" ] || fail "no start-up question"
# Its report comes as it shows: the click then finds its buttons.
wait_for_line "^about: " "\$log" \$pid || fail "the start-up question reported nothing"
click_button AboutOk "\$log" || fail "the start-up question reported no Ok"
nav=\$(find_window "DICOMDIR Navigator" "" \$pid)
[ -n "\$nav" ] || fail "no patient navigator"
# Shown and active: its list and buttons take the clicks.
wait_until has_focus "\$nav" || fail "the navigator did not take the keyboard"
# Ok, Cancel and the patients' rows where the navigator reports them, as it shows and after a
# choice.
wait_for_line "^navigator: " "\$log" \$pid || fail "the navigator reported nothing"
case \$way in
  cancel) click_navigator "\$log" cancel || fail "the navigator reported no Cancel" ;;
  ok_first) click_navigator "\$log" ok || fail "the navigator reported no Ok" ;;
  scale2)
    # The whole navigator on the 1280 x 1024 screen, its Ok with it.
    read -r nx ny nw nh <<<"\$(xwininfo -id "\$nav" | awk '/Absolute upper-left X/ { x = \$NF } /Absolute upper-left Y/ { y = \$NF }
      /^ *Width:/ { w = \$NF } /^ *Height:/ { h = \$NF } END { print x, y, w, h }')"
    echo "scale2: navigator at \$nx \$ny \$nw \$nh"
    shot_settled "$shots/start_scale2_navigator.png"
    [ "\$nx" -ge 0 ] && [ "\$ny" -ge 0 ] && [ \$((nx + nw)) -le 1280 ] && [ \$((ny + nh)) -le 1024 ] ||
      fail "the navigator stands off the screen at \$nx \$ny \$nw \$nh"
    # Its Ok takes the click; the first patient's stack then shows in the client area as at
    # scale 1 (below).
    click_navigator "\$log" ok || fail "the navigator reported no Ok"
    wait_until windows_closed "\$nav" || fail "the navigator's Ok did not close it"
    ;;
  ok)
    # The third patient's row (the CT), then Ok once the navigator has laid that choice out.
    reports=\$(lines_of "^navigator: " "\$log")
    click_navigator "\$log" patient 3 || fail "the navigator reported no third patient"
    wait_lines_above "\$reports" "^navigator: " "\$log" || fail "the navigator did not take the third patient"
    click_navigator "\$log" ok || fail "the navigator reported no Ok"
    ;;
esac
wait_for_line "^hp applied: yes" "\$log" \$pid 900 || fail "the start laid out no protocol"
wait_for_line " ready: " "\$log" \$pid 600 || fail "no stack window got ready"
# The ready report gives the layout as it stands then; the picture once the engine has painted.
shot_settled "$shots/start_\$way.png"
grep "^hp apply:\|^hp command: SetLayout" "\$log"
line=\$(grep "^layout: " "\$log" | tail -n 1)
echo "\$line"
# Each filled cell and its window: "cell I: X Y W H, window X Y W H".
cells=\$(echo "\$line" | grep -o "cell [0-9]*: [0-9 ]*, window [0-9 -]*" || true)
[ -n "\$cells" ] || fail "no stack window in the client area"
echo "\$cells" | while read -r _ _ l t w h _ wl wt ww wh; do
  [ "\$l \$t \$w \${h%,}" = "\$wl \$wt \$ww \$wh" ] || { echo "\$way: window \$wl \$wt \$ww \$wh, cell \$l \$t \$w \$h"; exit 1; }
done || fail "a stack window does not fill its cell"
# The matrix is the one the start's protocol laid out.
laid=\$(sed -n 's/^hp command: SetLayout \([0-9]*\)x\([0-9]*\): yes.*/\1 x \2/p' "\$log" | tail -n 1)
echo "\$line" | grep -q "^layout: matrix \$laid in " || fail "the matrix is not the protocol's \$laid"
if [ "\$way" = ok ]; then
  read -r cw ch <<<"\$(echo "\$line" | sed -n 's/^layout: matrix [0-9]* x [0-9]* in \([0-9]*\) x \([0-9]*\).*/\1 \2/p')"
  echo "\$line" | grep -q "^layout: matrix 1 x 1 .*; cell 0: 0 0 \$cw \$ch, window 0 0 \$cw \$ch\$" ||
    fail "the single stack window does not fill the client area"
fi
if [ "\$way" = scale2 ]; then
  # The client area keeps room for the stack: its picture, in the program's pixels times the
  # scale on the screen, is no sliver and shows the image (not one plain colour).
  read -r px py pw ph <<<"\$(grep " picture: " "\$log" | tail -n 1 | sed 's/.* picture: //')"
  echo "scale2: picture at \$px \$py \$pw \$ph (program pixels)"
  [ "\${pw:-0}" -ge 100 ] && [ "\${ph:-0}" -ge 100 ] || fail "the stack window has no room: picture \$pw x \$ph"
  spread=\$(convert "$shots/start_scale2.png" -crop "\$((pw * 2))x\$((ph * 2))+\$((px * 2))+\$((py * 2))" +repage \
    -format '%[fx:standard_deviation]' info:)
  echo "scale2: picture spread \$spread"
  awk -v s="\$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the stack window shows no picture"
fi
kill -0 \$pid || fail "the program ended"
INNER
rc=0
for way in cancel ok_first ok scale2; do
  screen_run 1280x1024x24 bash "$work/inside.sh" "$way" || rc=1
  if grep -q "ERROR: AddressSanitizer\|runtime error:" "$work/err.$way" 2>/dev/null; then
    cat "$work/err.$way" >&2
    echo "$way: the sanitizer reported an error"
    rc=1
  fi
done
exit $rc
