#!/usr/bin/env bash
# End to end under Xvfb: a session with a host (Fetchbay.dll over a host store) started by a user
# whose TMPDIR names a folder that is gone. The program shows the host's stack as anywhere else:
# the engine draws the host's image, fetched into a copy below /tmp, where the C library's
# temporary files go then too. Screenshot: screenshots/missing_tmpdir_stack.png. Fails without
# Xvfb, xdotool or import.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
mkdir -p "$shots"
rm -f "$shots"/missing_tmpdir_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
session=4242
copy_vistrel_with_host "$out" "$2" "$work" $session
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; exit 1; }
# The program's own processes from this folder end with the run.
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe; do pids_of_program "$work/\$exe"; done
}
trap 'kill -9 \$(programs_left) 2>/dev/null || true' EXIT
TMPDIR="$work/gone" QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
# The first stack of the host's patient, drawn by its engine from the host's file.
wait_until grep -q "ready: images" "$work/log" 2>/dev/null || fail "no stack shown"
# The copies of the host's files went to /tmp.
ls -d /tmp/vistrel-host-\$(id -u)/*/copies-* >/dev/null 2>&1 || fail "no copy of the host's files below /tmp"
shot_settled "$shots/missing_tmpdir_stack.png"
kill -9 \$pid
INNER
rc=0
screen_run 1280x1024x24 bash "$work/inside.sh" || rc=$?
grep -v XDG_RUNTIME "$work/err" >&2 || true
echo "exit code $rc"; cat "$work/log" || true
[ "$rc" = 0 ]
echo "screenshots: $shots/missing_tmpdir_*.png"
