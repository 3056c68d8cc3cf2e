# Sourced by the screen benches (after tests/tools/screen.sh): the first stack of the file set's
# first study opened as a user opens it. The program shows a study's stack itself only when the
# study holds one; with more the user chooses one (VISTREL_REPORT_WINDOW=1 gives the places):
# - the first study box open (the main window opened it, all its tiles built at once): its first
#   tile is clicked as soon as the opening has ended;
# - the box closed (a patient of several studies): its open button is clicked, as a user opens
#   it, and its first tile as soon as the box has filled and painted that tile (one tile a tick
#   comes after it; they are not waited for).
#
# open_first_stack LOG PID: prints the tile click's time (ms since the epoch) when it clicked a
# tile, nothing when the program shows the stack itself or reported no tile. With
# FIRST_STACK_STEPS naming a file, the clicks are added to it too: "box <ms>" (the open button)
# and "tile <ms>".
open_first_stack() {
  local log=$1 pid=$2 box x y w h state at
  wait_for_line "opening ended" "$log" "$pid" || return 0
  box=$(grep "^study box 0: " "$log" | tail -n 1)
  [ -n "$box" ] || return 0
  read -r x y w h state <<<"$(sed -n 's/^study box 0: \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\); \([a-z]*\);.*/\1 \2 \3 \4 \5/p' <<<"$box")"
  if [ "$state" = closed ]; then
    at=$(date +%s%3N)
    [ -z "${FIRST_STACK_STEPS:-}" ] || echo "box $at" >>"$FIRST_STACK_STEPS"
    # The reported places are the screen's.
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    wait_for_line "^study box 0 tile 0: " "$log" "$pid" || return 0
    read -r x y w h <<<"$(grep -m 1 "^study box 0 tile 0: " "$log" | sed -n 's/^study box 0 tile 0: \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\);.*/\1 \2 \3 \4/p')"
  else
    [ "$(first_box_tiles "$log" open | tr '|' '\n' | grep -c '[0-9]')" -gt 1 ] || return 0
    read -r x y w h <<<"$(first_tile_place "$log" open)"
  fi
  [ -n "$h" ] || return 0
  at=$(date +%s%3N)
  [ -z "${FIRST_STACK_STEPS:-}" ] || echo "tile $at" >>"$FIRST_STACK_STEPS"
  echo "$at"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
