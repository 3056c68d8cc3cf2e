#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe on the bundled sample, every patient in turn with real input:
# Ok on the patient navigator (the first patient), then the > button to each next one. For each
# patient every study box is opened (a click on its open button where the program reports it),
# its tiles built, and the screen saved as screenshots/sample_patient_<n>.png; the program then
# reports every text of the open boxes' tiles and whether it shows whole ("study box <i> texts:
# ...; cut: ..."), and the studies panel's title ("studies title: Studies: N; cut: ...", shown
# only: the panel takes the tiles' width, and the header's buttons may stand over the title's
# end). Fails when a tile text is cut. Fails without Xvfb, xdotool or import.
#   run_sample_patients.sh OUT
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
[ -e "$out/DICOMDIR" ] && [ -d "$out/SAMPLE" ] || { echo "no bundled sample in $out (the build makes it)" >&2; exit 1; }
mkdir -p "$shots"
rm -f "$shots"/sample_patient_*.png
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
log="$work/log" err="$work/err"
fail() { echo "\$1"; import -window root "$shots/sample_patient_failure.png" || true; exit 1; }
vistrel_start_up "\$log" "\$err" required || fail "the start did not come to the first patient"
# The program's last report of the patient's boxes: from its last "study box 0: " line on.
last_report() {
  local first
  first=\$(grep -n "^study box 0: " "\$log" | tail -n 1 | cut -d: -f1)
  [ -n "\$first" ] && tail -n +"\$first" "\$log"
}
# The boxes in it: "<i> <x> <y> <w> <h> <open|closed>".
boxes() {
  last_report | sed -n 's/^study box \([0-9]*\): \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\); \([a-z]*\);.*/\1 \2 \3 \4 \5 \6/p'
}
# Their texts, one line per open box with its tiles built.
texts() { last_report | grep "^study box [0-9]* texts: " || true; }
# Every box of the patient open with its tiles built.
all_open() { [ -n "\$(boxes)" ] && ! boxes | grep -q " closed\$" && [ "\$(boxes | wc -l)" = "\$(texts | wc -l)" ]; }
patients=\$(grep '^navigator: ' "\$log" | tail -n 1 | sed 's/.*patients: //' | tr '|' '\n' | grep -c '[0-9]' || true)
[ "\$patients" -ge 2 ] || fail "the navigator reports \$patients patients"
cut=0
for n in \$(seq 1 "\$patients"); do
  if [ "\$n" -gt 1 ]; then
    count=\$(lines_of "boxes complete" "\$log")
    click_button NextPatient "\$log" || fail "no > button reported"
    wait_lines_above "\$count" "boxes complete" "\$log" || fail "patient \$n: no boxes after >"
  fi
  # Each closed box opened by its own button, one after the other (an opened box moves the
  # boxes below it down, so each click goes where the last report says).
  for _ in \$(wait_steps 1); do
    all_open && break
    read -r i x y w h _ <<<"\$(boxes | grep " closed\$" | head -n 1)" || true
    if [ -n "\${i:-}" ]; then
      reports=\$(lines_of "^study box \$i: .*; open;" "\$log")
      xdotool mousemove \$((x + w / 2)) \$((y + h / 2)) click 1
      wait_lines_above "\$reports" "^study box \$i: .*; open;" "\$log" || fail "patient \$n: box \$i did not open"
      i=""
    else
      sleep 1
    fi
  done
  all_open || fail "patient \$n: not every box opened with its tiles"
  # The panel takes its width from the boxes as they finish: the screen once it is still.
  shot_settled "$shots/sample_patient_\$n.png"
  echo "patient \$n: \$(grep '^window: ' "\$log" | tail -n 1)"
  texts
  grep "^studies title: " "\$log" | tail -n 1
  if texts | grep -qv "; cut: none\$"; then
    echo "patient \$n: a tile text is cut"
    cut=1
  fi
done
kill -0 \$vistrel_pid || fail "the program ended"
[ "\$cut" = 0 ] || fail "texts are cut (screenshots/sample_patient_*.png)"
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=1
if grep -q "ERROR: AddressSanitizer\|runtime error:" "$work/err" 2>/dev/null; then
  cat "$work/err" >&2
  echo "the sanitizer reported an error"
  rc=1
fi
exit $rc
