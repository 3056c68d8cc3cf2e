#!/usr/bin/env bash
# End to end under Xvfb: a session with a host (Fetchbay.dll over a host store) started by a user
# whose home is read-only (a kiosk account) and who has no XDG folders set: the program has no
# state folder, and shows the host's stack as anywhere else, drawn by its engine. The home is a
# read-only tmpfs in a mount namespace of the run's own (unshare -m); where none can be made the
# test is skipped. Screenshot: screenshots/readonly_home_stack.png. Fails without Xvfb, xdotool
# or import.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
if ! unshare -m true 2>/dev/null && ! unshare -rm true 2>/dev/null; then
  echo "SKIPPED: no mount namespace can be made here (unshare -m), so no read-only home" >&2
  exit 77
fi
mkdir -p "$shots"
rm -f "$shots"/readonly_home_*.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
session=4242
copy_vistrel_with_host "$out" "$2" "$work" $session
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
# The home: a read-only tmpfs over a folder of the run's own, in this namespace only.
mkdir -p "$work/home"
mount -t tmpfs -o ro,mode=0755 none "$work/home" || { echo "SKIPPED: cannot mount a read-only home" >&2; exit 77; }
touch "$work/home/probe" 2>/dev/null && { echo "FAILED: the home is writable" >&2; exit 1; }
export HOME="$work/home"
unset XDG_STATE_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAILED: \$*" >&2; exit 1; }
# The program's own processes from this folder end with the run.
programs_left() {
  local exe
  for exe in Vistrel.exe Pixtrane.exe; do pids_of_program "$work/\$exe"; done
}
trap 'kill -9 \$(programs_left) 2>/dev/null || true' EXIT
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
# The first stack of the host's patient, drawn by its engine from the host's file.
wait_until grep -q "ready: images" "$work/log" 2>/dev/null || fail "no stack shown"
# Nothing was made in the home.
[ -z "\$(ls -A "$work/home")" ] || fail "the read-only home holds something"
shot_settled "$shots/readonly_home_stack.png"
kill -9 \$pid
INNER
rc=0
# A mount namespace of the run's own: as root directly, else in a user namespace.
if unshare -m true 2>/dev/null; then
  screen_run 1280x1024x24 unshare -m --propagation private bash "$work/inside.sh" || rc=$?
else
  screen_run 1280x1024x24 unshare -rm --propagation private bash "$work/inside.sh" || rc=$?
fi
[ "$rc" = 77 ] && exit 77
grep -v XDG_RUNTIME "$work/err" >&2 || true
echo "exit code $rc"; cat "$work/log" || true
[ "$rc" = 0 ]
echo "screenshots: $shots/readonly_home_*.png"
