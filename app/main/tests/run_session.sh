#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe in a session with a host. A copy of the program in a folder
# of its own, with Fetchbay.dll (the host's data broker stand-in) and a host store of three
# patients made by make_host_store, named by the program's ini. Real input (xdotool) moves to
# the next and previous patient through the host, sets a study status, asks for a study's
# attachments and opens a stack (the engine draws the host's image); the host store shows each
# request and change, the program's report line the patient shown, and screenshots go to
# screenshots/session_*.png. Then a host that fails a call
# of the start in turn: an error box and a clean end, or a window that goes on (without a
# patient when it gives no start selection), never a crash
# or a hang; and a program without the broker. Fails without Xvfb,
# xdotool, import or convert.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Fetchbay.dll Markstow.exe
session=4242
"$2" "$work/host" $session
# The English module, as the shipped ini names it: the tiles' colours.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[WEB SETTINGS]\nLossy=1\n' "$work/host"; } >"$work/Vistrel.ini"
unset VISTREL_HOST_STORE
# Its own pictures only: the key-image and composer session runs save session_*.png too.
rm -f "$shots"/session_{start,status,attachments,next,stack,no_broker}.png "$shots"/session_fault_*.png
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
# Defined here: xvfb-run's /bin/sh drops exported bash functions.
fail() { echo "FAIL: \$*"; exit 1; }
host="$work/host"
# Waits until the report line names the n-th complete patient display.
wait_boxes() {
  local n="\$1"
  wait_until eval '[ "\$(grep -c "boxes complete" "$work/log" || true)" -ge "\$n" ]' || fail "no patient display \$1"
}
# Waits until the n-th patient display's report line shows the text: later lines (the stack
# window's ready lines) may come after it, so the line itself is read, not the log's last.
wait_display() {  # n, text
  wait_boxes "\$1"
  grep "boxes complete" "$work/log" | sed -n "\$1p" | grep -qF "\$2" || fail "patient display \$1 does not show: \$2"
}
wait_for() {  # file, text
  wait_until grep -qF "\$2" "\$1" 2>/dev/null || fail "\$1 does not show: \$2"
}
count() { grep -c "\$1" "$work/log" || true; }
click_place() {  # x y w h: the middle
  xdotool mousemove \$((\$1 + \$3 / 2)) \$((\$2 + \$4 / 2)) click 1
}
# The message line at the bottom blinks while messages wait: the screenshots settle above it.
above_messages=1280x990+0+0
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
# Every program started from this folder (the program, its engines and saver) ends with the run.
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe Markstow.exe; do pids_of_program "$work/\$exe"; done
}
trap 'kill -9 \$(programs_left) 2>/dev/null || true' EXIT
wait_boxes 1
grep -q "Studies: 2; boxes complete: 2" "$work/log" || fail "the start selection's patient (two studies) is not shown"
# The host's two waiting messages were taken, the first one shows in the message line.
wait_until eval '! [ -s "\$host/messages.txt" ]' || true
[ -s "\$host/messages.txt" ] && fail "host messages were not taken"
shot_settled "$shots/session_start.png" \$above_messages
# The study-status button applies the next status to the selected study (its study 2, the upper
# box, whose stack the window shows; a click on its tile, whose place the program reported as it
# selected it at start, keeps it selected; served before the button's click): 2 -> 4.
wait_until grep -q "^tile selected: stack " "$work/log" || fail "the start selected no tile"
click_place \$(grep "^tile selected: stack " "$work/log" | tail -n 1 | cut -d' ' -f4-)
click_button Status "$work/log" || fail "the program reported no study-status button"
wait_for "\$host/statuses/studies.txt" "1.2.826.0.1.3680043.10.511.1.2=4"
grep -q "1.2.826.0.1.3680043.10.511.1.1=2" "\$host/statuses/studies.txt" || fail "another study's status changed"
shot_settled "$shots/session_status.png" \$above_messages
# The attachments button of the first study's box (the lower box): the host lists them. Its
# place as the program last reported each box ("study box <i>: ...; attachments: x y w h").
attachments=\$(grep "^study box [0-9]*: .*; attachments: " "$work/log" | awk '{ box[\$3] = \$0 } END { for (b in box) print box[b] }' |
  sed -n 's/.*; attachments: //p' | sort -k2,2n | tail -n 1)
[ -n "\$attachments" ] || fail "the program reported no attachments button"
click_place \$attachments
wait_for "\$host/requests.log" "ShowStudyAttachments 1.2.826.0.1.3680043.10.511.1.1"
# The host's message naming them taken by the program's message line.
wait_until eval '! [ -s "\$host/messages.txt" ]' || fail "the attachments message was not taken"
# Reading the shown message brings the next ones: the second message, then the attachments
# (the clicks apart, so as not to make a double click).
xdotool mousemove 73 1011 click 1
sleep 0.5
xdotool mousemove 73 1011 click 1
# One message left: the line no longer blinks.
shot_settled "$shots/session_attachments.png"
# Next patient through the host: its file set (one study) replaces the first.
click_button NextPatient "$work/log" || fail "the program reported no next-patient button"
wait_display 2 "Studies: 1; boxes complete: 1"
grep -q "^Current=1" "\$host/host.ini" || fail "the host did not move to the next patient"
shot_settled "$shots/session_next.png" \$above_messages
# Previous patient: back to the first.
click_button PrevPatient "$work/log" || fail "the program reported no previous-patient button"
wait_display 3 "Studies: 2; boxes complete: 2"
grep -q "^Current=0" "\$host/host.ini" || fail "the host did not move back"
grep -q "1.2.826.0.1.3680043.10.511.1.2" "\$host/statuses/studies.txt"
# The first study's stack of the host's patient is shown: the engine draws the host's image
# (fetched for it).
wait_for "\$host/requests.log" "NotifySeriesDisplayed HOSTPID1 1.2.826.0.1.3680043.10.511.1.2"
# The engine starts and draws in its own time: on a busy machine that can take a while.
stack_drawn() {
  import -window root "$shots/session_stack.png" || return 1
  mean=\$(convert "$shots/session_stack.png" -crop 400x400+700+300 -colorspace Gray -format "%[fx:int(mean*255)]" info:)
  [ "\$mean" -gt 20 ]
}
wait_until stack_drawn || true
[ "\$mean" -gt 20 ] || fail "the stack window shows no picture (mean \$mean)"
kill -0 \$pid || fail "the program ended"
echo "session steps passed"
# The runs below are programs of their own: this one ends first, with its engines, so that no
# program of this run outlives it (one still connected when the display goes would fail the run).
kill -9 \$pid
wait \$pid 2>/dev/null || true
wait_until eval '[ -z "\$(programs_left)" ]' || fail "the first program's engines did not end"

# A host failing one call of the start at a time.
cp "\$host/host.ini" "$work/host.ini.clean"
for fault in GetDicomDirSize:0x80004005:box GetDicomDir:throw:box GetDicomDirSize:0x80040000:box \
             GetStartSelection:0x80004005:runs GetPatientPosition:0x80004005:runs \
             GetStudyStatusDefinitions:throw:runs GetPatientStudyStatuses:0x80004005:runs \
             GetNextMessage:throw:runs; do
  IFS=: read -r method result outcome <<<"\$fault"
  cp "$work/host.ini.clean" "\$host/host.ini"
  printf '[FAULTS]\nMethod=%s\nResult=%s\n' "\$method" "\$result" >>"\$host/host.ini"
  : >"$work/log"
  QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>>"$work/err" &
  pid=\$!
  if [ "\$outcome" = box ]; then
    box=\$(find_window "Error")
    [ -n "\$box" ] || fail "\$method \$result: no error box"
    # Return goes to the box once it holds the keyboard.
    wait_until has_focus "\$box" || fail "\$method \$result: the error box did not take the keyboard"
    shot_settled "$shots/session_fault_\${method}_\${result}.png"
    xdotool key Return
    wait_until process_ended \$pid || true
    process_ended \$pid || fail "\$method \$result: the program did not end after its error box"
    wait \$pid || fail "\$method \$result: exit code \$?"
  else
    if [ "\$method" = GetStartSelection ]; then
      # Without a start selection no patient is chosen: the window opens without one.
      wait_for "$work/log" "opening ended"
    else
      wait_boxes 1
    fi
    # It made the failing call, then still answers the user: its File menu opens.
    wait_for "\$host/requests.log" "fault \$method"
    open_button_menu File file "$work/log" || fail "\$method \$result: the program does not answer"
    kill -0 \$pid || fail "\$method \$result: the program ended"
    kill -9 \$pid
    wait \$pid 2>/dev/null || true
  fi
  echo "fault \$method \$result: \$outcome"
done

# Without the host's broker beside the program: data initialization error (0x0007), clean end.
cp "$work/host.ini.clean" "\$host/host.ini"
mv Fetchbay.dll Fetchbay.dll.away
QT_QPA_PLATFORM=xcb ./Vistrel.exe $session end >"$work/log" 2>>"$work/err" &
pid=\$!
box=\$(find_window "Error")
[ -n "\$box" ] || fail "no error box without the broker"
wait_until has_focus "\$box" || fail "without a broker: the error box did not take the keyboard"
shot_settled "$shots/session_no_broker.png"
xdotool key Return
wait_until process_ended \$pid || true
process_ended \$pid || fail "without a broker: the program did not end after its error box"
wait \$pid || fail "without a broker: exit code \$?"
mv Fetchbay.dll.away Fetchbay.dll
echo "no broker: box"
# The engines of the programs killed above end by themselves once their windows are gone.
wait_until eval '[ -z "\$(programs_left)" ]' || fail "programs of the run are left: \$(programs_left)"
INNER
rc=0
screen_run 1280x1024x24 timeout 900 bash "$work/inside.sh" || rc=$?
grep -v "XDG_RUNTIME_DIR" "$work/err" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
[ "$rc" = 0 ]
