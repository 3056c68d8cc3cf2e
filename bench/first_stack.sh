# Sourced by the screen benches (after tests/tools/screen.sh): the first stack of the file set's
# first study opened as a user opens it. The program shows a study's stack itself only when the
# study holds one; with more the user chooses one, so its first tile is clicked where the
# program reports it (VISTREL_REPORT_WINDOW=1), as soon as the opening has ended.
#
# open_first_stack LOG PID: prints the click's time (ms since the epoch) when it clicked a tile,
# nothing when the program shows the stack itself or reported no tile.
open_first_stack() {
  local log=$1 pid=$2 x y w h
  wait_for_line "opening ended" "$log" "$pid" || return 0
  [ "$(first_box_tiles "$log" open | tr '|' '\n' | grep -c '[0-9]')" -gt 1 ] || return 0
  read -r x y w h <<<"$(first_tile_place "$log" open)"
  # The reported places are the screen's.
  date +%s%3N
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
