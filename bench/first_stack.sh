# Sourced by the screen benches (after tests/tools/screen.sh): the first stack of the file set's
# first study opened as a user opens it. The program shows a study's stack itself only when the
# study holds one; with more the user chooses one, so its first tile is clicked where the
# program reports it (VISTREL_REPORT_WINDOW=1), as soon as the opening has ended.
#
# open_first_stack LOG PID: prints the click's time (ms since the epoch) when it clicked a tile,
# nothing when the program shows the stack itself or reported no tile.
open_first_stack() {
  local log=$1 pid=$2 tiles win x y w h
  wait_for_line "opening ended" "$log" "$pid" || return 0
  tiles=$(grep '^study box 0: .*; open; tiles: [0-9]' "$log" | tail -n 1 | sed 's/.*tiles: //')
  [ "$(printf '%s' "$tiles" | tr '|' '\n' | grep -c '[0-9]')" -gt 1 ] || return 0
  win=$(find_window "^Vistrel$" "" "$pid")
  [ -n "$win" ] || return 0
  read -r x y w h <<<"${tiles%%|*}"
  date +%s%3N
  xdotool mousemove --window "$win" $((x + w / 2)) $((y + h / 2)) click 1
}
