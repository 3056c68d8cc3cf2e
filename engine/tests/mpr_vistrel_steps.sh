# The reconstruction steps of mpr_vistrel.sh, sourced inside its Xvfb session once the first
# study's stack is shown (main_window_steps.sh's helpers loaded). Positions on the 1280 x 1024
# screen with the main window maximized; the reconstruction tools appear beside the others.
mpr_button="971 105"        # "3D", shown because the engine reports a volume
mpr_button_on="994 105"     # "3D" once the reconstruction tools are shown before it
position_button="754 105"   # "P", the position tool, shown in reconstruction mode
thickness_button="776 105"  # "T", the thickness tool
tilt_button="800 105"       # the triangulation tool
mpr_shot() { local s; s=$(shot "$1"); mv "$s" "$shots/mpr_$1.png"; echo "$shots/mpr_$1.png"; }
drag_on_picture() {  # dx dy per step of 8
  xdotool mousemove 900 560
  sleep 0.3
  drag_by 900 560 "$1" "$2"
  sleep 2
}

stack=$shots/mpr_stack.png
click_at $mpr_button
sleep 3
entered=$(mpr_shot entered)
above "$(changed "$stack" "$entered" "$picture")" 5000 || fail "the MPR button changed nothing ($entered)"
above "$(lit "$entered" "$picture")" 0.05 || fail "no reconstruction drawn ($entered)"

# A 20 mm slab: the thickness drag upwards, 0.5 mm per pixel.
click_at $thickness_button
sleep 1
drag_on_picture 0 -5
slab=$(mpr_shot slab)
above "$(changed "$entered" "$slab" "$picture")" 1000 || fail "the thickness drag changed nothing ($slab)"

# The plane tilted by the triangulation drag, then moved by the position drag.
click_at $tilt_button
sleep 1
drag_on_picture 8 4
oblique=$(mpr_shot oblique)
above "$(changed "$slab" "$oblique" "$picture")" 1000 || fail "the triangulation drag changed nothing ($oblique)"
click_at $position_button
sleep 1
drag_on_picture 0 3
moved=$(mpr_shot moved)
above "$(changed "$oblique" "$moved" "$picture")" 1000 || fail "the position drag changed nothing ($moved)"

# The MPR button again: the stack's own picture is back.
click_at $mpr_button_on
sleep 3
left=$(mpr_shot left)
above 500 "$(changed "$stack" "$left" "$picture")" || fail "the stack's picture is not back ($left)"
echo "reconstruction steps passed"
