#!/usr/bin/env bash
# End to end under Xvfb: key images in a session with a host (Fetchbay.dll over a host store of
# three patients, [KEY IMAGES] on). The program runs under a file name of this test's own: the
# session start's cleaning runs only while one process bears the program's name, and other
# tests run Vistrel.exe meanwhile. First run: the user marks the first two images of the shown
# stack with the "K" button (one wheel step between them) and saves them with the "Keys" button
# (OK to the count); the program reports its gauge waiting for both. Markstow.exe, kept waiting
# by the store's lock (held by the test as another saver would), is killed once it has the job:
# the program sees its saver gone and ends the gauge with the error and its box; a wheel step
# after the box reaches the program; the two stay marked and no saver is started again for the
# folder. Second run: the session start finds the ended run's folder,
# starts the saver's cleaning, which stores the two and removes the
# folder; two marks saved with "Keys" run the gauge to its end, as the program reports it
# (0x8407 from the saver, once per key image). The host's DICOMDIR then lists each key image
# once under KEYOBJ\ (relative IDs).
# Screenshots: screenshots/session_key_images_*.png.
# Fails without Xvfb, xdotool or import.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Fetchbay.dll Markstow.exe Uidsmith.dll
# The program's own file name (15 characters at most: the process list's short name); its ini
# and resources follow the name.
program=VistrelKeys.exe
mv "$work/Vistrel.exe" "$work/$program"
[ ! -e "$work/Vistrel.exe.res" ] || mv "$work/Vistrel.exe.res" "$work/$program.res"
session=4242
"$2" "$work/host" $session
mkdir -p "$work/keytemp"
# The English module, as the shipped ini names it: the tiles' colours and the key-image caption.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' "$work/host" "$work/keytemp"; } >"$work/VistrelKeys.ini"
# The saver finds the host's store through its own ini, as the program does.
printf '[HOST]\nStoreFolder=%s\n' "$work/host" >"$work/Markstow.ini"
unset VISTREL_HOST_STORE
rm -f "$shots"/session_key_images_*.png
screen_lsan

# The host's key images: the KEYOBJ IDs of its DICOMDIRs.
host_keys() {
  /usr/bin/python3 - "$work/host" <<'PY'
import glob, sys
import pydicom
ids = []
for path in glob.glob(sys.argv[1] + "/*/DICOMDIR"):
    for r in pydicom.dcmread(path).DirectoryRecordSequence:
        if r.DirectoryRecordType == "IMAGE" and "KEYOBJ" in str(r.ReferencedFileID):
            ids.append("\\".join(r.ReferencedFileID))
print(" ".join(sorted(ids)))
PY
}
export -f host_keys
export work

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; exit 1; }
# Once the screen has settled after the step's own event.
shot() { shot_settled "$shots/session_key_images_\$1.png"; }
# Key-image files in the state given (the stored attribute bits, or "ready": read-only with
# the default archive bit, which stores none); a file that is being made has no state yet.
count() { /usr/bin/python3 "$source_dir/tests/tools/key_image_states.py" "$work/keytemp" "\$1"; }
start() {
  run=\$1
  QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./$program $session end >"$work/log\$1" 2>"$work/err\$1" &
  pid=\$!
  wait_until grep -q "ready: images" "$work/log\$1" 2>/dev/null || fail "no stack shown in run \$1"
  win=\$(find_window "^Vistrel")
}
answer() {  # the question's title
  local q=\$(find_window "\$1")
  [ -n "\$q" ] || fail "no question \$1"
  # Return once the question holds the keyboard; it is gone before the next step.
  answer_box "\$q" Return || fail "the question \$1 did not take Return"
}
wait_log() {  # PATTERN
  wait_until grep -q "\$1" "$work/log\$run"
}
mark() {
  local before=\$(count 0x00000002) tiles=\$(lines_of "^tile selected: key images " "$work/log\$run")
  click_button K "$work/log\$run" || fail "the program reported no button K"
  answer Confirmation
  wait_until eval '[ "\$(count 0x00000002)" -gt "\$before" ]' || fail "no transient key image after the mark"
  # The program has done with the mark once it selects the key-image tile.
  wait_lines_above "\$tiles" "^tile selected: key images " "$work/log\$run" || fail "no key-image tile after the mark"
}
save() {
  click_button Keys "$work/log\$run" || fail "the program reported no button Keys"
  answer Warning
}
# One wheel step over the stack's picture, to the image given.
step_to() {
  local image=\$1 stack=\$(grep "ready: images" "$work/log\$run" | tail -n 1 | cut -d' ' -f2)
  set -- \$(grep "^stack \$stack picture: " "$work/log\$run" | tail -n 1 | cut -d' ' -f4-)
  [ \$# = 4 ] || fail "the stack's picture has no reported place"
  xdotool mousemove \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 )) click 5
  wait_log "image: \$image; track bar: \$image of" || fail "the wheel did not step to image \$image"
}
# The first image marked, one wheel step over the stack's picture, the second marked.
mark_two() {
  mark
  step_to 2
  mark
  [ "\$(count 0x00000002)" = 2 ] || fail "not two transient key images"
}

# The host's store held by another saver (its lock, which savers wait for, bounded): the
# program's saver stands waiting while the test kills it.
hold_store() {
  /usr/bin/python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o644)
fcntl.lockf(fd, fcntl.LOCK_EX, 1, 0)
open(sys.argv[2], "w").close()
time.sleep(600)' "$work/host/keyobjects.lock" "$work/held" &
  holder=\$!
  wait_until test -e "$work/held" || fail "the store was not held"
  rm -f "$work/held"
}
release_store() { kill \$holder 2>/dev/null || true; wait \$holder 2>/dev/null || true; }
# The saver the program started (another than the one given), waited for.
saver_of() {
  for i in \$(wait_steps 0.1); do
    local s=\$(pgrep -P \$pid -x Markstow.exe | grep -vx "\${1:-none}" | head -n 1 || true)
    [ -n "\$s" ] && { echo \$s; return 0; }
    sleep 0.1
  done
}

# The error caption and box of a save that did not reach the archive, after the given count of
# such captions: the box answered.
saved_error() {
  wait_lines_above "\$1" '^key images: Error occured during archiving some Key Image Object...; gauge 1 of 1, hidden' \
    "$work/log\$run" || fail "\$2: the gauge did not end with the error"
  local box=\$(find_window '^Error\$')
  [ -n "\$box" ] || fail "\$2: no error box"
  wait_until has_focus "\$box" || fail "\$2: the error box did not take the keyboard"
  shot "\$3"
  answer '^Error\$'
}
errors() { lines_of '^key images: Error occured during archiving some Key Image Object...; gauge 1 of 1, hidden' "$work/log\$run"; }

# Run 1: the saver dies while the program waits for it: the gauge ends with the error, and the
# folder's saver is never started again.
start 1
mark_two
shot marked
for kind in stack "key images"; do grep "^tile selected: \$kind " "$work/log1" | tail -n 1; done >"$work/marked_tiles"
hold_store
save
wait_log '^key images: Archiving of Key Image Series...0.2; gauge 1 of 3, shown' ||
  fail "the gauge did not report waiting for two key images"
saver=\$(saver_of)
[ -n "\$saver" ] || fail "no saver runs"
# Killed once it has the job: it then waits for the store's lock, its lock file open. Killed
# before its window came, the program's hand-over failed instead, and the tile's own box ("The
# saving process cannot be initialized.") followed the error box, modal, taking the input.
wait_until eval 'ls -l /proc/\$saver/fd 2>/dev/null | grep -q "/keyobjects.lock\$"' ||
  fail "the saver was not handed the key images"
before=\$(errors)
kill -9 \$saver
saved_error \$before "the saver killed" not_saved
release_store
[ "\$(count ready)" = 2 ] || fail "the two key images not saved are not left marked"
# The program takes input again once the box has gone: no box or grab is left.
step_to 3
# No other saver is started for the folder (a later save of it is refused: test_markstow).
[ -z "\$(pgrep -P \$pid -x Markstow.exe | grep -vx \$saver || true)" ] || fail "a saver was started again for the folder"
[ -z "\$(host_keys)" ] || fail "the host changed: \$(host_keys)"
# Run 1's program and the savers it started, ended: the cleaning of run 2's start runs only
# while no other instance of the program or pair of savers runs. Processes of other tests on
# this machine are not waited for (they are watched below).
mine=\$(pgrep -P \$pid -x Markstow.exe || true)
kill -9 \$pid
wait \$pid 2>/dev/null || true
mine_running() {  # a zombie left to a parent that does not reap has ended too
  local p st
  for p in \$mine; do
    st=\$(ps -o stat= -p \$p 2>/dev/null || true)
    [ -n "\$st" ] && [ "\${st#Z}" = "\$st" ] && return 0
  done
  return 1
}
wait_until eval '! mine_running' || fail "a saver run 1 started did not end: \$mine"

# Run 2: the start cleans the ended run's folder through the saver; then a mark saved in full.
stale=\$(ls "$work/keytemp")
# Other instances are watched while run 2 starts (its own saver aside): one seen at any moment
# may have held the cleaning back, which then leaves the taken key image where it was (60 s
# of watching at most).
( for w in \$(seq 1 600); do
    pgrep -x $program || true
    for m in \$(pgrep -x Markstow.exe || true); do echo "m \$m \$(ps -o ppid= -p \$m || true)"; done
    # Samples a tenth of a second apart: a watch over a while, not a wait.
    sleep 0.1
  done ) >"$work/seen" 2>/dev/null &
watcher=\$!
start 2
wait_until test ! -e "$work/keytemp/\$stale" || true
kill \$watcher 2>/dev/null || true
# The two left marked are stored by the cleaning, each once.
recovered="KEYOBJ\\\\KO000001 KEYOBJ\\\\KO000002"
# The first one only, by awk itself: cut short by head, awk would die of SIGPIPE on a long list.
others=\$(awk -v me=\$pid '(\$1 != "m" && \$1 != me) || (\$1 == "m" && \$3 != me) { print; exit }' "$work/seen")
if [ -n "\$others" ]; then
  echo "another $program or Markstow.exe ran on this machine while run 2 started (\$others)"
  if [ -e "$work/keytemp/\$stale" ]; then
    [ "\$(count ready)" = 2 ] || fail "a key image of the ended run was lost"
  else
    [ "\$(host_keys)" = "\$recovered" ] || fail "the ended run's key images are not in the host: \$(host_keys)"
  fi
else
  [ ! -e "$work/keytemp/\$stale" ] || fail "the ended run's folder was not cleaned"
  [ "\$(host_keys)" = "\$recovered" ] || fail "the ended run's key images are not in the host: \$(host_keys)"
fi
expected=\$(( \$(host_keys | wc -w) + 2 ))
mark_two
save
wait_until eval '[ "\$(host_keys | wc -w)" = \$expected ]' || fail "the two key images did not reach the host: \$(host_keys)"
# The gauge as the program reported it: waiting for two, one reported, then the end.
wait_log '^key images: Archivation of Key Image objects completed successfully.; gauge 1 of 1, hidden' ||
  fail "the gauge did not report the end of the save"
gauge=\$(grep '^key images: ' "$work/log2")
echo "\$gauge"
echo "\$gauge" | grep -q 'Series...0.2; gauge 1 of 3, shown' || fail "the gauge did not wait for two key images"
echo "\$gauge" | grep -q 'Series...1.2; gauge 2 of 3, shown' || fail "the gauge did not move with the first report"
shot saved
kill -9 \$pid
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
for f in "$work"/err*; do grep -v XDG_RUNTIME "$f" >&2 || true; done
echo "exit code $rc"; cat "$work"/log* || true
[ "$rc" = 0 ]
# The tiles as the English colour page paints them, after the marks (white, with white texts
# and an empty key-image tile, when the module was not loaded): the shown stack's text area in
# the colour of a shown tile ("cSelected"); the key-image tile, not shown, in "cDefault", its
# icon "cBackgraund" under the white key-image caption.
tile_place() {  # KIND: "x y w h" of the tile of that kind reported after the marks
  sed -n "s/^tile selected: $1 \([-0-9]*\) \([-0-9]*\) \([0-9]*\) \([0-9]*\)\$/\1 \2 \3 \4/p" "$work/marked_tiles"
}
coloured() {  # REGION COLOUR WHAT
  [ -n "$1" ] && region_has_colour "$shots/session_key_images_marked.png" "$1" "$2" || {
    echo "FAILED: $3 ($1) has not the colour $2"
    exit 1
  }
}
coloured "$(tile_place stack)" "rgb(192,112,16)" "the shown stack's tile"
read -r x y w h <<<"$(tile_place "key images")"
coloured "${x:-} ${y:-} ${w:-} ${h:-}" "rgb(120,128,140)" "the key-image tile"
coloured "$((x + 20)) $((y + 20)) 90 30" "rgb(24,24,24)" "the key-image tile's icon above its caption"
coloured "$((x + 9)) $((y + 64)) 124 15" white "the key-image tile's caption row"
echo "host key images: $(host_keys)"
echo "screenshots: $shots/session_key_images_*.png"
