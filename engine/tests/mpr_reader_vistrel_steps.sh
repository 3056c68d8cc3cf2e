# The reader's steps of mpr_reader_vistrel.sh, sourced inside its Xvfb session once the CT's
# stack is ready ($at: the middle of its picture; $pid: the program; helpers above).
alive() {  # the program, one engine, and no question of a died engine
  kill -0 $pid 2>/dev/null || fail "the program ended"
  asked "Error" && fail "an engine error came up"
  [ "$(engines)" -ge 1 ] || fail "no engine runs"
  return 0
}
window_line() { grep "^stack $stack window: " "$work/log" | tail -n 1 | sed 's/; t=.*//'; }
windows_reported() { lines_of "^stack $stack window: " "$work/log"; }
tiles_selected() { lines_of "^tile selected: key images " "$work/log"; }
composer_jobs() { find "$work/ComposerJobs" -name '*.JOB' 2>/dev/null | wc -l; }
choose() { choose_menu_item "$work/log" stack "$@" || fail "the menu lacks $*"; }

# 4. The bone window (F6 walks the stack's presets), then "3D": the plane keeps it.
xdotool mousemove $at click 1
for i in $(seq 1 12); do
  window_line | grep -q "centre 400 width 1800" && break
  reported=$(windows_reported)
  xdotool key F6
  # F6 sends the full range, then the preset; the engine reports the window after each, or
  # once for both when a busy machine brings them together. A key that came before the window
  # took the keyboard is pressed again (the loop), each wait bounded.
  for _ in $(seq 1 100); do
    [ "$(windows_reported)" -gt "$reported" ] && break
    sleep 0.2
  done
  # The preset's own report, when the two come apart (2 s at most).
  for _ in $(seq 1 10); do
    [ "$(windows_reported)" -gt $((reported + 1)) ] && break
    sleep 0.2
  done
done
window_line | grep -q "centre 400 width 1800" || fail "F6 did not reach the bone window: $(window_line)"
shot stack_bone
reported=$(windows_reported)
click_button 3D "$work/log" || fail "the program reported no 3D button"
wait_dump "^TR: .*\[CORONAL\]" 30 || fail "no reconstruction drawn"
wait_dump "^BR: W: 1800 C: 400" 10 || fail "the plane lost the bone window: $(grep '^BR: W' "$work/overlay.txt")"
# The plane reports its window as it starts: the frame's report of it is the one read.
wait_lines_above "$reported" "^stack $stack window: " "$work/log" || fail "the plane reported no window"
window_line | grep -q "centre 400 width 1800" || fail "the frame reports another window: $(window_line)"
shot bone_kept

# 1 and 2. Key image, then Print Screen, on the plane; the engine lives on and no question comes
# unasked; the key image is the reconstruction.
add_key_image() {  # the count of transient key images after it
  open_menu
  [ "$1" = 1 ] && shot menu
  choose "Key images" "Add key image"
  local tiles=$(tiles_selected) count=$1
  question=$(find_window "Confirmation" 20)
  [ -n "$question" ] || fail "no question before key image $1"
  answer_box "$question" Return || fail "the question before key image $1 did not take Return"
  wait_until eval '[ "$(transient)" -ge $count ]' || true
  [ "$(transient)" = $1 ] || fail "not $1 transient key images after Add key image"
  # The program has done with the mark once it selects the key-image tile.
  wait_lines_above "$tiles" "^tile selected: key images " "$work/log" || fail "key image $1: no key-image tile selected"
  alive
  asked "Confirmation" && fail "a question came unasked after key image $1"
  return 0
}
print_screen() {
  local jobs=$(composer_jobs)
  open_menu
  choose "DICOM Print" "Print Screen"
  wait_until eval '[ "$(composer_jobs)" -gt "$jobs" ]' || fail "no composer job after Print Screen"
  alive
  asked "Confirmation" && fail "a question came unasked after Print Screen"
  return 0
}
add_key_image 1
cp "$work"/keytemp/*/*.ornkitmp "$work/key_image.dcm"
shot key_image
print_screen
shot print_screen
# Print Screen hands the job over without bringing up the composer started in the background:
# no composer window over the picture.
[ -z "$(xdotool search --onlyvisible --name "Quill Composer" 2>/dev/null || true)" ] ||
  fail "Print Screen brought up the composer"
cp -r "$work/ComposerJobs" "$work/composer_copy"
# The other order: Print Screen, then the key image.
print_screen
add_key_image 2
shot other_order

# 3. The axial plane; ten notches down move it 25 mm towards the feet, as they move the stack;
# Page Down ten notches at once.
xdotool mousemove $at
python_title() {
  /usr/bin/python3 - "$work/overlay.txt" "$1" <<'PY'
import sys
dump, title = sys.argv[1], sys.argv[2]
row = next(l[4:].rstrip("\n") for l in open(dump) if l.startswith("TR: "))
for l in open(dump):
    if l.startswith("at TR ") and l.rstrip("\n").endswith(": " + row):
        x, y, w, h = (int(v.rstrip(":")) for v in l.split()[2:6])
        at = row.index(title)
        print(x + round(w * (at + len(title) / 2) / len(row)), y + h // 2)
        break
PY
}
set -- $(grep "^stack $stack picture: " "$work/log" | tail -n 1 | cut -d' ' -f4-)
origin_x=$1 origin_y=$2
set -- $(python_title AXIAL)
[ $# = 2 ] || fail "no AXIAL title in the overlay"
xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click 1
wait_dump "^TR: .*\[AXIAL\]" 10 || fail "the axial plane is not shown"
start=$(loc)
shot axial_start
xdotool mousemove $at
# Notches a hand's pace apart, as a wheel is turned.
for i in $(seq 1 10); do xdotool click 5; sleep 0.3; done
expected=$(echo "$start - 25" | bc -l)
at_loc() { [ "$(echo "($(loc) - $1)^2 < 0.0001" | bc -l)" = 1 ]; }
wait_until at_loc "$expected" || fail "ten notches down: Loc $(loc), not $expected (from $start)"
shot ten_notches
echo "axial plane: Loc $start mm, after ten notches down $(loc) mm"
# Ten notches up bring the plane back to where it started.
for i in $(seq 1 10); do xdotool click 4; sleep 0.3; done
wait_until at_loc "$start" || fail "ten notches up: Loc $(loc), not $start"
echo "ten notches up: $(loc) mm"

# 5. The coronal plane; the distance tool from the context menu's tools; a drag measures.
set -- $(python_title CORONAL)
[ $# = 2 ] || fail "no CORONAL title in the overlay"
xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click 1
wait_dump "^TR: .*\[CORONAL\]" 10 || fail "the coronal plane is not shown"
zoom_before=$(grep "^BR: Zoom: " "$work/overlay.txt")
open_menu
# The tool is the engine's before the drag: both go to it in turn.
choose "Tools" "Measurement"
set -- $at
xdotool mousemove $(($1 - 80)) $(($2 - 20))
# The hand rests before it presses, as a drag starts.
sleep 0.3
drag_by $(($1 - 80)) $(($2 - 20)) 20 5
wait_dump "^distance: " 10 || fail "no distance drawn on the plane"
shot distance
[ "$(grep "^BR: Zoom: " "$work/overlay.txt")" = "$zoom_before" ] || fail "the distance tool zoomed: $(grep "^BR: Zoom: " "$work/overlay.txt")"
echo "distance on the coronal plane: $(grep '^distance: ' "$work/overlay.txt")"
alive

# 6. The engine dies (killed here, standing in for a crash) while the key-image question is
# open: the question goes with its window, the program asks whether to start the engine again,
# and after Yes no question of the gone window stays over the new one.
open_menu
choose "Key images" "Add key image"
question=$(find_window "Confirmation" 20)
[ -n "$question" ] || fail "no question before the engine died"
engine=$(pgrep -f "$work/Pixtrane.exe" | head -n 1)
[ -n "$engine" ] || fail "no engine to end"
kill -KILL "$engine"
died=$(find_window "^Error" 60)
[ -n "$died" ] || fail "no question after the engine died"
# The question goes with its window, before the program asks about the engine.
window_shown "$question" && fail "the key-image question outlived its window"
readies=$(lines_of " ready: images 40;" "$work/log")
answer_box "$died" Return || fail "the engine's question did not take Return"
# The new engine has the stack once its new window reports it ready.
wait_lines_above "$readies" " ready: images 40;" "$work/log" || fail "the stack is not ready after the engine started again"
wait_until eval '[ "$(engines)" -ge 1 ]' || fail "no engine after Yes"
shot engine_restarted
asked "Confirmation" && fail "a question came unasked after the engine was started again"
alive
[ "$(transient)" = 2 ] || fail "the key images changed: $(transient)"
echo "reader steps passed"
