#!/usr/bin/env bash
# End to end under Xvfb: the close button "X" of a session while an outside program is stopped
# (SIGSTOP), with the real QuillComposer.exe and Markstow.exe.
# Run 1, the composer stopped: after X the program awaits the composer's answer for 15 s with
# its window served (moved off the screen and back meanwhile, it paints itself again); a second
# X meanwhile starts no second question; then the composer's question "Warning" is mapped.
# Cancel keeps the program; X again and OK end it, and the composer, let go on, obeys the close.
# Run 2, the key-image saver stopped half-way: X asks nothing about the unfinished save and
# ends the program, and the key image stays in the run's folder for the next start's cleaning.
# Screenshots: screenshots/session_close_*.png. Fails without Xvfb, xdotool, import or
# compare.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert compare
mkdir -p "$shots"
work=$(mktemp -d)
# Every program started from the folder (the program, its engines, the composer and the savers)
# has ended before the folder goes: one still running (a saver the program left at its close)
# writes into the host's store while it is removed, and the removal fails.
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe QuillComposer.exe Markstow.exe; do pids_of_program "$work/$exe"; done
}
end_programs() {
  local p
  for p in $(programs_left); do
    kill -CONT "$p" 2>/dev/null || true
    kill -9 "$p" 2>/dev/null || true
  done
  wait_until eval '[ -z "$(programs_left)" ]' || true
}
trap 'end_programs; rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Fetchbay.dll QuillComposer.exe Markstow.exe Uidsmith.dll
session=4244
"$2" "$work/host" $session
mkdir -p "$work/keytemp"
# The English module, as the shipped ini names it: the tiles' colours.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[COMPOSER]\nTempDIR=%s\nExecutive=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' \
    "$work/host" "$work/composer" "$work/QuillComposer.exe" "$work/keytemp"; } >"$work/Vistrel.ini"
printf '[HOST]\nStoreFolder=%s\n' "$work/host" >"$work/Markstow.ini"
unset VISTREL_HOST_STORE
rm -f "$shots"/session_close_*.png
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
shot() { import -window root "$shots/session_close_\$1.png"; }
fail() {
  echo "FAILED: \$*" >&2
  shot failed || true
  [ -f "$work/log2" ] && { echo "--- log2:" >&2; grep -v "^stack\|^button\|^menu" "$work/log2" | tail -n 20 >&2; } || true
  kill -0 \$pid 2>/dev/null && echo "the program still runs" >&2 || echo "the program has ended" >&2
  exit 1
}
pids=""
pid=0
trap 'for p in \$pids; do kill -CONT \$p 2>/dev/null || true; kill -9 \$p 2>/dev/null || true; done' EXIT
start() {
  run=\$1
  QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log\$1" 2>"$work/err\$1" &
  pid=\$!
  pids="\$pids \$pid"
  wait_for_line "ready: images" "$work/log\$1" \$pid 1500 || fail "no stack shown in run \$1"
  win=\$(find_window "^Vistrel")
  [ -n "\$win" ] || fail "no main window in run \$1"
  # The composer starts in the background, its window off the screen.
  composer=""
  composer_started() { composer=\$(pids_of_program "$work/QuillComposer.exe" | head -n 1); [ -n "\$composer" ]; }
  wait_until composer_started || fail "no composer process in run \$1"
  pids="\$pids \$composer"
}
visible() { xdotool search --onlyvisible --name "\$1" 2>/dev/null | wc -l; }
all_named() { xdotool search --name "\$1" 2>/dev/null | wc -l; }
# The main window's part of a screenshot: the difference from the same part of another, in
# pixels that differ by more than a tenth of the range.
window_part() { convert "\$1" -crop \$(xdotool getwindowgeometry --shell \$win | awk -F= '/WIDTH/{w=\$2}/HEIGHT/{h=\$2}/^X/{x=\$2}/^Y/{y=\$2}END{print w "x" h "+" x "+" y}') +repage "\$2"; }
differing() { compare -metric AE -fuzz 10% "\$1" "\$2" null: 2>&1 | cut -d' ' -f1 || true; }
keys() { find "$work/keytemp" -name '*.ornkitmp' | wc -l; }

question_gone() { [ "\$(visible '^Warning\$')" = 0 ]; }
# Return and Escape go to a question once it holds the keyboard.
answer() {  # key, what
  local q
  q=\$(find_window "^Warning\$" "" \$pid)
  [ -n "\$q" ] || fail "no question \$2"
  wait_until has_focus "\$q" || fail "the question \$2 did not take the keyboard"
  xdotool key "\$1"
}
# Run 1: the composer stopped.
start 1
shot_settled "$shots/session_close_before.png"
window_part "$shots/session_close_before.png" "$work/before.png"
kill -STOP \$composer
asks=\$(lines_of "^composer asked" "$work/log1")
click_button X "$work/log1" || fail "the program reported no button X"
asked=\$(date +%s.%N)
# The program reports its question to the composer as its wait for the answer begins.
wait_lines_above "\$asks" "^composer asked" "$work/log1" || fail "the program did not ask the composer"
# Off the screen and back: what the window shows now it has painted during the wait.
eval "\$(xdotool getwindowgeometry --shell \$win)"
at() { [ "\$(xdotool getwindowgeometry --shell \$win | sed -n 's/^X=//p')" = "\$1" ]; }
xdotool windowmove \$win -3000 0
wait_until at -3000 || fail "the window did not move off the screen"
xdotool windowmove \$win \$X \$Y
wait_until at \$X || fail "the window did not move back"
# Painted again, or the wait ended with the question (then the check below fails).
repainted() {
  shot waiting
  window_part "$shots/session_close_waiting.png" "$work/waiting.png"
  [ "\$(differing "$work/before.png" "$work/waiting.png")" -lt \$(( \$(convert "$work/before.png" -format '%w * %h' info:) / 20 )) ]
}
wait_until eval 'repainted || [ "\$(visible "^Warning\$")" != 0 ]' || true
shot waiting
window_part "$shots/session_close_waiting.png" "$work/waiting.png"
changed=\$(differing "$work/before.png" "$work/waiting.png")
total=\$(( \$(convert "$work/before.png" -format '%w * %h' info:) ))
echo "run 1: pixels of the window changed during the wait: \$changed of \$total"
[ "\$changed" -lt \$(( total / 20 )) ] || fail "the window was not painted again during the wait (\$changed of \$total pixels changed)"
# A second close while the composer is asked is the same close.
click_button X "$work/log1"
q=\$(find_window "^Warning\$" "" \$pid)
[ -n "\$q" ] || fail "no question after the composer's silence"
waited=\$(awk -v a=\$asked -v b=\$(date +%s.%N) 'BEGIN{printf "%.1f", b - a}')
echo "run 1: the question came after \$waited s"
# Not before the bound; how long after it depends on the machine's load.
awk -v w=\$waited 'BEGIN{exit !(w > 13)}' || fail "the question came after \$waited s, before the 15 s bound"
[ "\$(visible '^Warning\$')" = 1 ] || fail "not one question: \$(visible '^Warning\$')"
shot_settled "$shots/session_close_question.png"
# Cancel: the program and the composer go on.
answer Escape "after the composer's silence"
wait_until question_gone || fail "the question stayed after Cancel"
kill -0 \$pid || fail "the program ended after Cancel"
kill -0 \$composer || fail "the composer ended after Cancel"
# Again, and OK: the program ends; the composer, let go on, was told to close.
click_button X "$work/log1"
answer Return "the second time"
wait_until process_ended \$pid || fail "the program did not end after OK"
kill -CONT \$composer
wait_until process_ended \$composer || fail "the composer did not obey the close"
echo "run 1 passed"

# Run 2: the key-image saver stopped in the middle of its save. The host's store is held by
# another saver (its lock, which savers wait for, bounded), so the program's saver stands waiting
# with the gauge shown; the test then stops it. A saver that did not come up within the
# program's start grace (a loaded machine) has the save refused with an error box: the mark and
# the save are then done again, three times at most.
/usr/bin/python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o644)
fcntl.lockf(fd, fcntl.LOCK_EX, 1, 0)
open(sys.argv[2], "w").close()
time.sleep(600)' "$work/host/keyobjects.lock" "$work/held" &
holder=\$!
pids="\$pids \$holder"
wait_until test -e "$work/held" || true
[ -e "$work/held" ] || fail "the store's lock was not taken"
start 2
saver=""
for attempt in 1 2 3; do
  before=\$(keys)
  click_button K "$work/log2" || fail "the program reported no button K"
  confirmation=\$(find_window Confirmation)
  [ -n "\$confirmation" ] || fail "no confirmation of the mark"
  wait_until has_focus "\$confirmation" || fail "the confirmation did not take the keyboard"
  xdotool key Return
  wait_until eval '[ "\$(keys)" -gt \$before ]' || true
  [ "\$(keys)" -gt \$before ] || fail "no transient key image"
  click_button Keys "$work/log2" || fail "the program reported no button Keys"
  answer Return "about the count"
  for i in \$(wait_steps 0.2); do
    if grep -q '^key images: Archiving of Key Image Series...0.[0-9]*; gauge 1 of [0-9]*, shown' "$work/log2"; then
      saver=\$(pgrep -n -P \$pid -x Markstow.exe || true)
      [ -n "\$saver" ] && break
    fi
    [ -n "\$(xdotool search --onlyvisible --name '^Error\$' 2>/dev/null || true)" ] && break
    sleep 0.2
  done
  [ -n "\$saver" ] && break
  echo "run 2: the save was refused (attempt \$attempt), again"
  error=\$(find_window '^Error\$')
  wait_until has_focus "\$error" || fail "the error box did not take the keyboard"
  xdotool key Return
  wait_until eval '! window_shown "\$error"' || fail "the error box stayed"
done
[ -n "\$saver" ] || fail "no saver waits for the store"
pids="\$pids \$saver"
# The saver comes up (its window) before it waits for the store, up to 10 s: stopped in that
# wait (it has opened the store's lock file, whose lock it polls for), it has neither failed nor
# stored anything.
saver_waits() { find /proc/\$saver/fd -lname "*/keyobjects.lock" 2>/dev/null | grep -q .; }
wait_until saver_waits || fail "the saver did not come to the store's lock"
kill -STOP \$saver
grep -q '^key images: .*hidden' "$work/log2" && fail "the save ended before the saver was stopped"
shot_settled "$shots/session_close_save_stopped.png"
click_button X "$work/log2"
wait_until process_ended \$pid || fail "the program did not end at X during the save"
[ "\$(keys)" -gt 0 ] || fail "the key image left the run's folder"
echo "run 2 passed"
INNER
rc=0
# In a process group of its own: the programs it stops are then never sent SIGHUP and SIGCONT
# with the test runner's group.
screen_run 1280x1024x24 /usr/bin/python3 "$source_dir/tests/tools/own_process_group.py" bash "$work/inside.sh" || rc=$?
for f in "$work"/err*; do grep -v XDG_RUNTIME "$f" >&2 || true; done
echo "exit code $rc"
[ "$rc" = 0 ]
echo "screenshots: $shots/session_close_*.png"
