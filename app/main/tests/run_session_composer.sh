#!/usr/bin/env bash
# End to end under Xvfb: Vistrel.exe in a session whose ini names a composer ([COMPOSER]
# TempDIR and Executive = QuillComposer.exe). Once the host's file set is open the program
# starts the composer in the background with the command line "<program>" "<root>" <run id>,
# the root being TempDIR followed by the run id; the composer's window does not come up: once
# the screen is still no composer window is mapped, and the main window's picture is whole. The
# program's close button then asks the composer, which holds no unsaved page and agrees, and
# tells it to close: both end. Screenshot: screenshots/session_composer.png. Fails
# without Xvfb, xdotool or import.
set -euo pipefail
out=$(cd "$1" && pwd)   # $2: make_host_store
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Fetchbay.dll QuillComposer.exe
session=4243
"$2" "$work/host" $session
# The English module, as the shipped ini names it: the tiles' colours.
{ shipped_gui_section "$out"
  printf '[HOST]\nStoreFolder=%s\n[COMPOSER]\nTempDIR=%s\nExecutive=%s\nLogFile=%s\n' \
    "$work/host" "$work/composer" "$work/QuillComposer.exe" "$work/composer.log"; } >"$work/Vistrel.ini"
unset VISTREL_HOST_STORE
screen_lsan

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
fail() { echo "FAIL: \$*"; exit 1; }
QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe $session end >"$work/log" 2>"$work/err" &
pid=\$!
trap 'kill -9 \$pid 2>/dev/null || true' EXIT
composer=""
started() { composer=\$(pids_of_program "$work/QuillComposer.exe" | head -n 1); [ -n "\$composer" ]; }
wait_until started || fail "no composer process"
composer=/proc/\$composer
# Its command line: the program, the root (TempDIR and the run id), the run id.
mapfile -d '' args <"\$composer/cmdline"
[ "\${#args[@]}" = 3 ] || fail "composer arguments: \${args[*]}"
[ "\${args[0]}" = "$work/QuillComposer.exe" ] || fail "composer program \${args[0]}"
[ "\${args[1]}" = "$work/composer/\${args[2]}" ] || fail "composer root \${args[1]} for id \${args[2]}"
[[ "\${args[2]}" =~ ^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\$ ]] || fail "run id \${args[2]}"
[ -d "\${args[1]}" ] || fail "no job folder root"
wait_for_line "ready: images" "$work/log" \$pid 1500 || fail "no stack shown"
# Once the screen is still: the program's window alone, no composer window over it.
shot_settled "$shots/session_composer.png"
shown=\$(xdotool search --onlyvisible --name "Quill Composer" 2>/dev/null || true)
echo "composer windows on the screen: \${shown:-none}"
[ -z "\$shown" ] || fail "the composer started in the background shows its window"
# The main window's close button "X" at the end of its tool strip.
click_button X "$work/log" || fail "the program reported no button X"
for i in \$(wait_steps 0.2); do kill -0 \$pid 2>/dev/null || break; sleep 0.2; done
kill -0 \$pid 2>/dev/null && fail "the program did not end"
wait_until process_ended "\${composer#/proc/}" || fail "the composer did not end"
echo "session composer steps passed"
INNER
screen_run 1280x1024x24 bash "$work/inside.sh"
