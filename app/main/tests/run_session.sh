#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe in a session with a host. A copy of the program in a folder
# of its own, with Fetchbay.dll (the host's data broker stand-in) and a host store of three
# patients made by make_host_store, named by the program's ini. Real input (xdotool) moves to
# the next and previous patient through the host, sets a study status, asks for a study's
# attachments and opens a stack (the engine draws the host's image); the host store shows each
# request and change, the program's report line the patient shown, and screenshots go to
# screenshots/session_*.png. Then a host that fails a call
# of the start in turn: an error box and a clean end, or a window that goes on, never a crash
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
printf '[HOST]\nStoreFolder=%s\n[WEB SETTINGS]\nLossy=1\n' "$work/host" >"$work/Vistrel.ini"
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
  for i in \$(wait_steps 0.2); do
    [ "\$(grep -c "boxes complete" "$work/log" || true)" -ge "\$1" ] && return 0
    sleep 0.2
  done
  fail "no patient display \$1"
}
# Waits until the n-th patient display's report line shows the text: later lines (the stack
# window's ready lines) may come after it, so the line itself is read, not the log's last.
wait_display() {  # n, text
  wait_boxes "\$1"
  for i in \$(wait_steps 0.2); do
    grep "boxes complete" "$work/log" | sed -n "\$1p" | grep -qF "\$2" && return 0
    sleep 0.2
  done
  fail "patient display \$1 does not show: \$2"
}
wait_for() {  # file, text
  for i in \$(wait_steps 0.2); do grep -qF "\$2" "\$1" 2>/dev/null && return 0; sleep 0.2; done
  fail "\$1 does not show: \$2"
}
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
wait_boxes 1
grep -q "Studies: 2; boxes complete: 2" "$work/log" || fail "the start selection's patient (two studies) is not shown"
# The host's two waiting messages were taken, the first one shows in the message line.
for i in \$(wait_steps 0.2); do [ -s "\$host/messages.txt" ] || break; sleep 0.2; done
[ -s "\$host/messages.txt" ] && fail "host messages were not taken"
sleep 1
import -window root "$shots/session_start.png"
# The study-status button applies the next status to the selected study (its study 2, whose
# stack the window shows; a click on its tile selects it): 2 -> 4.
xdotool mousemove 100 200 click 1
sleep 2
click_button Status "$work/log" || fail "the program reported no study-status button"
wait_for "\$host/statuses/studies.txt" "1.2.826.0.1.3680043.10.511.1.2=4"
grep -q "1.2.826.0.1.3680043.10.511.1.1=2" "\$host/statuses/studies.txt" || fail "another study's status changed"
sleep 1
import -window root "$shots/session_status.png"
# The attachments button of the first study's box (the lower box): the host lists them.
xdotool mousemove 336 283 click 1
wait_for "\$host/requests.log" "ShowStudyAttachments 1.2.826.0.1.3680043.10.511.1.1"
# Reading the shown message brings the next ones: the second message, then the attachments.
sleep 2
xdotool mousemove 73 1011 click 1
sleep 0.5
xdotool mousemove 73 1011 click 1
sleep 1
import -window root "$shots/session_attachments.png"
# Next patient through the host: its file set (one study) replaces the first.
click_button NextPatient "$work/log" || fail "the program reported no next-patient button"
wait_display 2 "Studies: 1; boxes complete: 1"
grep -q "^Current=1" "\$host/host.ini" || fail "the host did not move to the next patient"
sleep 1
import -window root "$shots/session_next.png"
# Previous patient: back to the first.
click_button PrevPatient "$work/log" || fail "the program reported no previous-patient button"
wait_display 3 "Studies: 2; boxes complete: 2"
grep -q "^Current=0" "\$host/host.ini" || fail "the host did not move back"
grep -q "1.2.826.0.1.3680043.10.511.1.2" "\$host/statuses/studies.txt"
# The first study's stack of the host's patient is shown: the engine draws the host's image
# (fetched for it).
wait_for "\$host/requests.log" "NotifySeriesDisplayed HOSTPID1 1.2.826.0.1.3680043.10.511.1.2"
# The engine starts and draws in its own time: on a busy machine that can take a while.
for i in \$(wait_steps 1.5); do
  sleep 1.5
  import -window root "$shots/session_stack.png"
  mean=\$(convert "$shots/session_stack.png" -crop 400x400+700+300 -colorspace Gray -format "%[fx:int(mean*255)]" info:)
  [ "\$mean" -gt 20 ] && break
done
[ "\$mean" -gt 20 ] || fail "the stack window shows no picture (mean \$mean)"
kill -0 \$pid || fail "the program ended"
echo "session steps passed"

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
    [ -n "\$(find_window "Error")" ] || fail "\$method \$result: no error box"
    sleep 1
    import -window root "$shots/session_fault_\${method}_\${result}.png"
    xdotool key Return
    for i in \$(wait_steps 0.2); do kill -0 \$pid 2>/dev/null || break; sleep 0.2; done
    kill -0 \$pid 2>/dev/null && fail "\$method \$result: the program did not end after its error box"
    wait \$pid || fail "\$method \$result: exit code \$?"
  else
    wait_boxes 1
    sleep 2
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
[ -n "\$(find_window "Error")" ] || fail "no error box without the broker"
sleep 1
import -window root "$shots/session_no_broker.png"
xdotool key Return
for i in \$(wait_steps 0.2); do kill -0 \$pid 2>/dev/null || break; sleep 0.2; done
kill -0 \$pid 2>/dev/null && fail "without a broker: the program did not end after its error box"
wait \$pid || fail "without a broker: exit code \$?"
mv Fetchbay.dll.away Fetchbay.dll
echo "no broker: box"
INNER
rc=0
screen_run 1280x1024x24 timeout 900 bash "$work/inside.sh" || rc=$?
grep -v "XDG_RUNTIME_DIR" "$work/err" >&2 || true
echo "exit code $rc; output:"; cat "$work/log"
[ "$rc" = 0 ]
