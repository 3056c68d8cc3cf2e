# The reconstruction steps of mpr_vistrel.sh, sourced inside its Xvfb session once the first
# study's stack is shown (main_window_steps.sh's helpers loaded; $dump the engine's overlay
# dump). The buttons are clicked where the program reports them: "3D" as the stack is ready,
# the reconstruction's tools ("P" position, "T" thickness, "Tri" triangulation) and "3D" again
# as the plane starts.
# Once the screen has settled after the step's own event.
mpr_shot() { shot_settled "$shots/mpr_$1.png"; echo "$shots/mpr_$1.png"; }
stack_id=$(grep " ready: " "$log" | tail -n 1 | cut -d' ' -f2)
set -- $(grep "^stack $stack_id picture: " "$log" | tail -n 1 | cut -d' ' -f4-)
[ $# = 4 ] || fail "the stack's picture has no reported place" || exit 1
middle="$(( $1 + $3 / 2 )) $(( $2 + $4 / 2 ))"
drag_on_picture() {  # dx dy per step of 8: the plane's dump replaced by another one
  local before
  before=$(cat "$dump")
  set -- $middle "$1" "$2"
  xdotool mousemove "$1" "$2"
  # The hand rests before it presses, as a drag starts.
  sleep 0.3
  drag_by "$1" "$2" "$3" "$4"
  wait_until eval '[ "$(cat "$dump" 2>/dev/null)" != "$before" ]'
}
tool() {  # the reconstruction tool's button; the engine has it before the drag that follows
  click_button "$1" "$log" || fail "the program reported no button $1" || exit 1
}

stack=$shots/mpr_stack.png
tools=$(lines_of "^button P: " "$log")
click_button 3D "$log" || fail "the program reported no button 3D" || exit 1
wait_until grep -q "^TR: .*\[CORONAL\]" "$dump" || fail "no reconstruction drawn" || exit 1
wait_lines_above "$tools" "^button P: " "$log" || fail "the reconstruction's tools were not reported" || exit 1
entered=$(mpr_shot entered)
above "$(changed "$stack" "$entered" "$picture")" 5000 || fail "the MPR button changed nothing ($entered)"
above "$(lit "$entered" "$picture")" 0.05 || fail "no reconstruction drawn ($entered)"

# A 20 mm slab: the thickness drag upwards, 0.5 mm per pixel.
tool T
drag_on_picture 0 -5 || fail "the thickness drag drew nothing" || exit 1
slab=$(mpr_shot slab)
above "$(changed "$entered" "$slab" "$picture")" 1000 || fail "the thickness drag changed nothing ($slab)"

# The plane tilted by the triangulation drag, then moved by the position drag.
tool Tri
drag_on_picture 8 4 || fail "the triangulation drag drew nothing" || exit 1
oblique=$(mpr_shot oblique)
above "$(changed "$slab" "$oblique" "$picture")" 1000 || fail "the triangulation drag changed nothing ($oblique)"
tool P
drag_on_picture 0 3 || fail "the position drag drew nothing" || exit 1
moved=$(mpr_shot moved)
above "$(changed "$oblique" "$moved" "$picture")" 1000 || fail "the position drag changed nothing ($moved)"

# The MPR button again: the stack's own picture is back.
# The stack's own picture drawn: its overlay has no slab.
click_button 3D "$log" || fail "the program reported no button 3D" || exit 1
wait_until eval '! grep -q "^BL: Slab: " "$dump"' || fail "the reconstruction did not end" || exit 1
left=$(mpr_shot left)
above 500 "$(changed "$stack" "$left" "$picture")" || fail "the stack's picture is not back ($left)"
echo "reconstruction steps passed"
