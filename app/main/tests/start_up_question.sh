#!/usr/bin/env bash
# Under Xvfb (run by run_start_up.sh through screen_run): Vistrel.exe of PROGRAM_DIR, with the
# settings it ships, started from the folder START_DIR as a new user starts it. Its start-up
# question is saved as SHOT and must show what the About window holds: the picture of the
# English module (the screenshot's picture area against ABOUT.bmp, and not a plain area) and
# the body text (the program's report of its memo, and dark text on the memo's light area).
# Cancel then ends the program.
#   start_up_question.sh PROGRAM_DIR START_DIR SHOT
set -euo pipefail
program="$1" start="$2" shot="$3"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../../tests/tools/screen.sh"
reference="$here/../../../gui/resources/english/images/ABOUT.bmp"
log=$(mktemp)
crop=$(mktemp --suffix=.png)
fail() {
  echo "FAIL start-up question from $start: $*" >&2
  cat "$log" >&2
  exit 1
}
cd "$start"
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 "$program/Vistrel.exe" >"$log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true; rm -f "$log" "$crop"' EXIT
about=$(find_window "About Vistrel" "" "$pid")
[ -n "$about" ] || fail "no start-up question"
wait_for_line "^about: " "$log" "$pid" || fail "the About window reported nothing"
eval "$(xdotool getwindowgeometry --shell "$about")"
# The report comes as the window shows, its painting after: the screen is read until the
# picture is there (or the outer limit has passed; the checks below then tell what is wrong).
picture_painted() {
  import -window root "$shot" && convert "$shot" -crop "400x120+$X+$((Y + 24))" +repage "$crop" &&
    { compare -metric RMSE "$crop" "$reference" null: 2>&1 || true; } | sed 's/.*(\(.*\)).*/\1/' |
    awk '{ exit !($1 < 0.05) }'
}
wait_until picture_painted || true
rm -f "$shot"
import -window root "$shot"
echo "start-up question from $start at $X $Y, $WIDTH x $HEIGHT: $(grep '^about: ' "$log")"

# The picture: 400 x 120 below the 24-pixel title strip, as the English module's ABOUT.bmp.
grep -q "^about: picture 400 x 120; " "$log" || fail "no picture in the About window"
convert "$shot" -crop "400x120+$X+$((Y + 24))" +repage "$crop"
spread=$(convert "$crop" -colorspace Gray -format '%[fx:standard_deviation]' info:)
difference=$(compare -metric RMSE "$crop" "$reference" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/' || true)
echo "picture area: spread $spread, difference from ABOUT.bmp $difference"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the picture area is plain ($shot)"
awk -v d="$difference" 'BEGIN { exit !(d < 0.05) }' || fail "the picture area is not the About picture ($shot)"

# The body text: the memo below the picture, down to the 40-pixel button strip.
grep -q "^about: picture .*; text: Vistrel DICOM review workstation\.$" "$log" || fail "no body text"
convert "$shot" -crop "392x$((HEIGHT - 24 - 120 - 40 - 8))+$((X + 4))+$((Y + 148))" +repage "$crop"
# Text on a plain background: the pixels on the text's side of mid-grey are a small share.
bright=$(convert "$crop" -colorspace Gray -threshold 50% -format '%[fx:mean]' info:)
echo "memo area: share of bright pixels $bright"
awk -v b="$bright" 'BEGIN { t = b < 0.5 ? b : 1 - b; exit !(t > 0.01 && t < 0.3) }' ||
  fail "no text in the memo area ($shot)"

# Cancel ends the program at once.
click_button AboutCancel "$log" || fail "the About window reported no Cancel"
for _ in $(wait_steps 0.1); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then fail "still running after Cancel"; fi
wait $pid || fail "exit status $? after Cancel"
echo "ok   start-up question from $start: picture and body text, saved as $shot"
