#!/usr/bin/env bash
# End to end under Xvfb: the film of a stack. A copy of the program beside a generated CT of 40
# slices of 512 x 512 (make_ct_stack.py); with real input (xdotool) the stack window's AVI button
# opens the AVI dialog, 10 frames per second are typed in and Ok writes the film, which ffprobe
# reads as Motion-JPEG with 40 frames at 10 per second. A second film cancelled right after Ok,
# which the engine had begun (its file in the making seen through inotify), leaves no file
# behind, and the engine writes a third one afterwards. Screenshots of the
# dialog, of its progress and after the cancel: screenshots/export_film_*.png.
# Fails without Xvfb, xdotool, import or ffprobe.
#   run_export_film.sh OUT DICOM_DUMP
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
shots="$out/screenshots"
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert ffprobe
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_vistrel "$out" "$work" Uidsmith.dll
/usr/bin/python3 "$source_dir/app/main/tests/make_ct_stack.py" "$work/DATA" 40 512
"$2" --build "$work/DATA" >/dev/null
mv "$work/DATA"/* "$work/" && rmdir "$work/DATA"
mkdir -p "$work/home/Pictures"
find "$shots" -maxdepth 1 -name 'export_film_*.png' -delete
screen_lsan

# Names of the files made in FOLDER, one a line after "watching", for SECONDS at most (inotify
# through the C library: a file that lives a few milliseconds is seen too); the test ends it.
cat >"$work/watch.py" <<'PY'
import ctypes, os, select, struct, sys, time
folder, out, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init()
if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), 0x100 | 0x80) < 0:  # IN_CREATE, IN_MOVED_TO
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
with open(out, "w", buffering=1) as log:
    log.write("watching\n")
    end = time.time() + seconds
    while time.time() < end:
        if not select.select([fd], [], [], 0.2)[0]:
            continue
        data, at = os.read(fd, 65536), 0
        while at + 16 <= len(data):
            _, _, _, size = struct.unpack_from("iIII", data, at)
            log.write(data[at + 16:at + 16 + size].rstrip(b"\0").decode() + "\n")
            at += 16 + size
PY

cat >"$work/inside.sh" <<INNER
set -euo pipefail
cd "$work"
source "$source_dir/tests/tools/screen.sh"
export HOME="$work/home"
fail() { echo "FAILED: \$*" >&2; exit 1; }
shot() { import -window root "$shots/export_film_\$1.png"; }
films() { find "$work/home/Pictures" -name '*.avi' | sort; }
vistrel_start_up "$work/log" "$work/err" none
wait_for_line "ready: images 40" "$work/log" \$vistrel_pid || fail "the CT's stack of 40 images is not ready"
# The AVI dialog from the stack window's button (the one before it is gone from the screen:
# gone below), shown and holding the keyboard.
open_dialog() {
  click_button AVI "$work/log" || fail "the program reported no button AVI"
  dialog=\$(find_window "^export to AVI\$")
  [ -n "\$dialog" ] || fail "no AVI dialog"
  wait_until has_focus "\$dialog" || fail "the AVI dialog did not take the keyboard"
}
# The path field (select all, type) of the open dialog.
type_path() {
  xdotool mousemove --window "\$dialog" 100 59 click 1
  xdotool key ctrl+a
  xdotool type --delay 10 "\$1"
}
ok() { xdotool mousemove --window "\$dialog" 287 247 click 1; }
no_dialog() { [ -z "\$(xdotool search --onlyvisible --name '^export to AVI\$' 2>/dev/null || true)" ]; }
gone() { wait_until no_dialog; }

# The film at 10 frames per second.
open_dialog
xdotool mousemove --window "\$dialog" 160 205 click 1
xdotool key ctrl+a
xdotool type --delay 50 10
shot_settled "$shots/export_film_dialog.png"
ok
# The progress while the engine writes: up to three pictures a moment apart while the dialog
# is up, to look at (nothing is judged from them; a fast machine may show the film already
# written, or take fewer).
shots_taken=0
for _ in \$(wait_steps 0.2); do
  no_dialog && break
  if [ \$shots_taken -lt 3 ]; then shots_taken=\$((shots_taken + 1)); shot "progress_\$shots_taken"; fi
  sleep 0.2
done
gone || fail "the AVI dialog did not close after the film"
film=\$(films | head -n 1)
[ -n "\$film" ] || fail "no film written"
probe=\$(ffprobe -v error -count_frames -select_streams v:0 \
         -show_entries stream=codec_name,width,height,nb_read_frames,r_frame_rate -of csv=p=0 "\$film")
echo "film \$(basename "\$film"): \$probe; \$(stat -c %s "\$film") bytes"
# 512 x 512 pictures under the 24 rows of the "not for diagnostic purposes" band.
[ "\$probe" = "mjpeg,512,536,10/1,40" ] || fail "the film is not 40 frames of 512 x 536 at 10 per second (\$probe)"

# A second film with Cancel pressed right after Ok: nothing of it is left afterwards.
open_dialog
type_path "$work/home/Pictures/cancelled.avi"
/usr/bin/python3 "$work/watch.py" "$work/home/Pictures" "$work/created" "\$VISTREL_WAIT_LIMIT" &
watcher=\$!
wait_for_line watching "$work/created" \$watcher 100 || fail "the folder watcher did not start"
# A fast build writes the 40 frames before a user's Cancel arrives, so the engine is held
# (SIGSTOP) from before Ok until Cancel was pressed: it then meets the cancel while
# it writes, whatever the machine's speed. Ok hands the film to the engine and waits for its
# answer, so the program takes the Cancel click (queued behind Ok's by the X server, in
# order) once the engine runs again: the cancel follows the request at once.
engine=\$(pgrep -P \$vistrel_pid Pixtrane | head -n 1 || true)
[ -n "\$engine" ] || fail "no engine process below the program"
eval "\$(xdotool getwindowgeometry --shell "\$dialog")"
kill -STOP \$engine
xdotool mousemove \$((X + 287)) \$((Y + 247)) click 1
xdotool mousemove \$((X + 369)) \$((Y + 247)) click 1
kill -CONT \$engine
gone || fail "the AVI dialog did not close after Cancel"
shot_settled "$shots/export_film_cancelled.png"

# The engine still writes films after the cancel; it takes its messages in turn, so once this
# film is written the cancelled one is over too.
open_dialog
type_path "$work/home/Pictures/after.avi"
ok
gone || fail "the AVI dialog did not close after the third film"
kill \$watcher 2>/dev/null || true
# The engine writes a film unnamed until it is whole: a cancelled one shows no name at all, or
# at most its recorded temporary for a moment.
begun=\$(grep -m 1 -E '^\.cancelled\.avi\.vtmp-' "$work/created" || true)
left=\$(find "$work/home/Pictures" -name 'cancelled.avi*' -o -name '.cancelled.avi*')
[ -z "\$left" ] || fail "the cancelled film left \$left"
echo "cancelled film: \${begun:-written unnamed}, nothing left after the cancel"
probe=\$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,r_frame_rate \
         -of csv=p=0 "$work/home/Pictures/after.avi")
echo "film after the cancel: \$probe"
[ "\$probe" = "25/1,40" ] || fail "the film after the cancel (\$probe)"
kill -9 \$vistrel_pid 2>/dev/null || true
trap - EXIT
INNER
rc=0
# In a process group of its own: the programs it stops are then never sent SIGHUP and SIGCONT
# with the test runner's group.
screen_run 1280x1024x24 /usr/bin/python3 "$source_dir/tests/tools/own_process_group.py" bash "$work/inside.sh" || rc=$?
grep -v XDG_RUNTIME "$work/err" >&2 || true
[ "$rc" = 0 ] || { echo "exit code $rc; output:"; cat "$work/log"; }
echo "screenshots: $shots/export_film_*.png"
[ "$rc" = 0 ]
