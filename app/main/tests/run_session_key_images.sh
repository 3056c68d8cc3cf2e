#!/usr/bin/env bash
# End to end under Xvfb: key images in a session with a host (Fetchbay.dll over a host store of
# three patients, [KEY IMAGES] on). First run: the user marks the first two images of the shown
# stack with the "K" button (one wheel step between them) and saves them with the "Keys" button
# (OK to the count); the program reports its gauge waiting for both; Markstow.exe, made to pause
# after its first copy, is killed half-way with the program: both key images are still there
# (one taken, one ready), and the host's DICOMDIR unchanged. Second run: the session start
# finds the ended run's folder, starts the saver's cleaning, which stores both key images and
# removes the folder; the same two marks saved with "Keys" run the gauge to its end, as the
# program reports it (0x8407 from the saver, once per key image). The host's DICOMDIR then lists
# the key images under KEYOBJ\ (relative IDs). Screenshots: screenshots/session_key_images_*.png.
# Skipped (77) without Xvfb, xdotool or import.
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
session=4242
"$2" "$work/host" $session
mkdir -p "$work/keytemp"
printf '[HOST]\nStoreFolder=%s\n[KEY IMAGES]\nAllow=1\nTempDIR=%s\n' "$work/host" "$work/keytemp" >"$work/Vistrel.ini"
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
shot() { import -window root "$shots/session_key_images_\$1.png"; }
# Key-image files in the state given (the stored attribute bits, or "ready": read-only with
# the default archive bit, which stores none); a file that is being made has no state yet.
count() { /usr/bin/python3 -c 'import glob, os, sys
def state(f):
    try:
        return os.getxattr(f, "user.vistrel.attributes").decode()
    except OSError:
        return "ready" if not os.stat(f).st_mode & 0o222 else None
print(sum(1 for f in glob.glob(sys.argv[1] + "/*/*.ornkitmp") if state(f) == sys.argv[2]))' "$work/keytemp" "\$1"; }
start() {
  run=\$1
  QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log\$1" 2>"$work/err\$1" &
  pid=\$!
  for i in \$(seq 1 300); do grep -q "ready: images" "$work/log\$1" 2>/dev/null && break; sleep 0.2; done
  grep -q "ready: images" "$work/log\$1" || fail "no stack shown in run \$1"
  sleep 1.5
  win=\$(find_window "^Vistrel" 10)
}
answer() {  # the question's title
  local q=\$(find_window "\$1" 20)
  [ -n "\$q" ] || fail "no question \$1"
  sleep 0.5
  xdotool key Return
  for i in \$(seq 1 50); do
    [ -z "\$(xdotool search --onlyvisible --name "\$1" 2>/dev/null || true)" ] && break
    sleep 0.2
  done
}
wait_log() {  # PATTERN [SECONDS]
  for i in \$(seq 1 \$(( \${2:-30} * 5 ))); do grep -q "\$1" "$work/log\$run" && return 0; sleep 0.2; done
  return 1
}
mark() {
  local before=\$(count 0x00000002)
  click_button K "$work/log\$run" || fail "the program reported no button K"
  answer Confirmation
  for i in \$(seq 1 100); do [ "\$(count 0x00000002)" -gt "\$before" ] && break; sleep 0.2; done
  [ "\$(count 0x00000002)" -gt "\$before" ] || fail "no transient key image after the mark"
  sleep 1
}
save() {
  click_button Keys "$work/log\$run" || fail "the program reported no button Keys"
  answer Warning
}
# The first image marked, one wheel step over the stack's picture, the second marked.
mark_two() {
  mark
  local stack=\$(grep "ready: images" "$work/log\$run" | tail -n 1 | cut -d' ' -f2)
  set -- \$(grep "^stack \$stack picture: " "$work/log\$run" | tail -n 1 | cut -d' ' -f4-)
  [ \$# = 4 ] || fail "the stack's picture has no reported place"
  xdotool mousemove \$(( \$1 + \$3 / 2 )) \$(( \$2 + \$4 / 2 )) click 5
  wait_log "image: 2; track bar: 2 of" 10 || fail "the wheel did not step to the second image"
  mark
  [ "\$(count 0x00000002)" = 2 ] || fail "not two transient key images"
}

# Run 1: the saver pauses after its copy and is killed there, with the program.
export MARKSTOW_PAUSE_AFTER_COPY_MS=60000
start 1
mark_two
shot marked
save
wait_log '^key images: Archiving of Key Image Series...0.2; gauge 1 of 3, shown' 10 ||
  fail "the gauge did not report waiting for two key images"
for i in \$(seq 1 150); do ls "$work"/host/*/KEYOBJ/KO000001 >/dev/null 2>&1 && break; sleep 0.2; done
ls "$work"/host/*/KEYOBJ/KO000001 >/dev/null 2>&1 || fail "the saver made no copy"
sleep 0.5
shot saving
saver=\$(pgrep -P \$pid -x Markstow.exe || true)
[ -n "\$saver" ] || fail "no saver runs"
kill -9 \$saver \$pid
sleep 1
[ "\$(count 0x00001000)" = 1 ] || fail "the first key image is not left taken"
[ "\$(count ready)" = 1 ] || fail "the second key image is not left ready"
[ -z "\$(host_keys)" ] || fail "the host's DICOMDIR changed: \$(host_keys)"
unset MARKSTOW_PAUSE_AFTER_COPY_MS

# Run 2: the start cleans the ended run's folder through the saver; then a mark saved in full.
stale=\$(ls "$work/keytemp")
# The cleaning runs only while no other instance of the program or pair of savers runs (other
# runs on this machine count too): wait for a quiet moment, bounded.
for i in \$(seq 1 120); do
  [ -z "\$(pgrep -x Vistrel.exe || true)\$(pgrep -x Markstow.exe || true)" ] && break
  sleep 1
done
# Other instances are watched while run 2 starts (its own saver aside): one seen at any moment
# may have held the cleaning back, which then leaves the taken key image where it was (60 s
# of watching at most).
( for w in \$(seq 1 600); do
    pgrep -x Vistrel.exe || true
    for m in \$(pgrep -x Markstow.exe || true); do echo "m \$m \$(ps -o ppid= -p \$m || true)"; done
    sleep 0.1
  done ) >"$work/seen" 2>/dev/null &
watcher=\$!
start 2
for i in \$(seq 1 150); do [ ! -e "$work/keytemp/\$stale" ] && break; sleep 0.2; done
kill \$watcher 2>/dev/null || true
# Both stored by the cleaning (the killed saver's copy KO000001 is never listed).
recovered="KEYOBJ\\\\KO000002 KEYOBJ\\\\KO000003"
others=\$(awk -v me=\$pid '(\$1 != "m" && \$1 != me) || (\$1 == "m" && \$3 != me)' "$work/seen" | head -n 1)
if [ -n "\$others" ]; then
  echo "another Vistrel.exe or Markstow.exe ran on this machine while run 2 started (\$others)"
  if [ -e "$work/keytemp/\$stale" ]; then
    [ "\$(count 0x00001000)\$(count ready)" = 11 ] || fail "a key image of the ended run was lost"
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
for i in \$(seq 1 150); do [ "\$(host_keys | wc -w)" = \$expected ] && break; sleep 0.2; done
[ "\$(host_keys | wc -w)" = \$expected ] || fail "the two key images did not reach the host: \$(host_keys)"
# The gauge as the program reported it: waiting for two, one reported, then the end.
wait_log '^key images: Archivation of Key Image objects completed successfully.; gauge 1 of 1, hidden' 20 ||
  fail "the gauge did not report the end of the save"
gauge=\$(grep '^key images: ' "$work/log2")
echo "\$gauge"
echo "\$gauge" | grep -q 'Series...0.2; gauge 1 of 3, shown' || fail "the gauge did not wait for two key images"
echo "\$gauge" | grep -q 'Series...1.2; gauge 2 of 3, shown' || fail "the gauge did not move with the first report"
sleep 1
shot saved
kill -9 \$pid
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
for f in "$work"/err*; do grep -v XDG_RUNTIME "$f" >&2 || true; done
echo "exit code $rc"; cat "$work"/log* || true
[ "$rc" = 0 ]
echo "host key images: $(host_keys)"
echo "screenshots: $shots/session_key_images_*.png"
