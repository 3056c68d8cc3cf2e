# The steps a user takes in Vistrel.exe's stack windows, for run_main_window.sh: sourced inside
# its Xvfb session after the study boxes are complete. Each step acts with real input
# (xdotool), saves a screenshot $shots/main_window_<step>.png and checks, from the screen's
# pixels and the program's report lines (VISTREL_REPORT_WINDOW=1, in $log), that the window
# changed as a user expects; a failed check prints why and returns 1.
# Needs: $win (the main window), $shots, $log, $work; $step_shots, when set, is the folder of
# the steps' own screenshots instead of $shots (tests that run side by side keep theirs apart).
# Buttons and tiles are clicked where the program reports them; the regions judged on the
# screen are those of the main window maximized on a 1280 x 1024 screen: the studies panel on
# the left, the client area from x 512 to 1280 and from y 73 to 1001.

client_left=512; client_top=73; client_right=1280; client_bottom=1001
tag_grid="700x120+540+820"  # rows of the tag viewer docked below the picture
tag_splitter_y=736          # the splitter between the picture and the docked tag viewer
tag_grid_higher="700x40+540+700"  # picture before, rows once the splitter is dragged 120 up

shot() { import -window root "${step_shots:-$shots}/main_window_$1.png"; echo "${step_shots:-$shots}/main_window_$1.png"; }
# mean / standard deviation / lit share of a region WxH+X+Y of a screenshot
mean() { convert "$1" -crop "$2" +repage -format '%[fx:mean]' info:; }
deviation() { convert "$1" -crop "$2" +repage -format '%[fx:standard_deviation]' info:; }
lit() { convert "$1" -crop "$2" +repage -threshold 10% -format '%[fx:mean]' info:; }
# pixels that differ in a region of two screenshots
changed() {
  convert "$1" -crop "$3" +repage "$work/changed_a.png"
  convert "$2" -crop "$3" +repage "$work/changed_b.png"
  local n
  n=$(compare -metric AE "$work/changed_a.png" "$work/changed_b.png" null: 2>&1 || true)
  echo "${n%% *}"
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# A failure names the step and shows the program's last report lines (the run's work folder,
# which holds the whole report, goes when the script ends).
fail() {
  echo "FAILED: $*" >&2
  if [ -n "${log:-}" ] && [ -f "$log" ]; then
    echo "--- the program's last report lines:" >&2
    tail -n 40 "$log" >&2
  fi
  return 1
}
# the last report line of a kind (image, window, ready) of any stack window
last_report() { grep " $1: " "$log" | tail -n 1 || true; }
# waits for the number of report lines of kind $1 to pass $3 ($2, seconds of older callers, is
# not used: the outer limit is)
wait_reports() {
  local kind="$1" count="$3"
  wait_until eval '[ "$(grep -c " $kind: " "$log" || true)" -gt "$count" ]'
}
click_at() { xdotool mousemove --window "$win" "$@" click 1; }
# Takes screenshot $1 again every half second until the check $3 (a function given the file)
# passes on two shots in a row whose client areas agree, or $2 seconds went by; echoes the
# file. A loaded machine may take seconds to repaint, and an engine's first picture after a
# resize can still be the old one scaled: the saved screenshot shows the settled window.
client_region="$((client_right - client_left))x$((client_bottom - client_top))+$client_left+$client_top"
wait_shot() {
  local name=$1 seconds=$2 check=$3 s i passed=0
  for i in $(wait_steps 0.5); do
    s=$(shot "$name")
    if "$check" "$s"; then
      [ "$passed" = 1 ] && [ "$(changed "$work/settled.png" "$s" "$client_region")" = 0 ] && break
      passed=1
      cp "$s" "$work/settled.png"
    else
      passed=0
    fi
    sleep 0.5
  done
  echo "$s"
}

# The quarter of the client area of cell (column, row) of a 2 x 2 matrix, without its bars.
quarter() {
  local w=$(((client_right - client_left) / 2)) h=$(((client_bottom - client_top) / 2))
  echo "$((w - 80))x$((h - 120))+$((client_left + $1 * w + 40))+$((client_top + $2 * h + 60))"
}
picture="700x750+540+130"  # the picture of a stack shown alone in the client area

# The first study box open and its first tile clicked: its stack shows its picture in the client
# area. Works whether the program already showed the stack at start (a click on a shown tile
# only selects it) or not.
tile_icon_shown() { above "$(deviation "$1" 100x90+50+150)" 0.15; }
step_show_first_stack() {
  local s
  # After the navigator's Ok the program opens the first study itself and reports the tile it
  # selects: that tile is clicked where it was reported (a click on the box's button would close
  # the box again).
  wait_until eval '[ -n "$(selected_tile "$log")" ]' || fail "the program selected no tile of the first study" || return 1
  s=$(wait_shot tiles 0 tile_icon_shown)
  above "$(deviation "$s" 100x90+50+150)" 0.15 || fail "no tile icon in the open study box ($s)" || return 1
  click_selected_tile "$log" || fail "the program selected no tile of the first study" || return 1
  wait_reports ready 60 0 || fail "no stack window reported its engine ready" || return 1
  stack_lit() { above "$(lit "$1" "$picture")" 0.05; }
  s=$(wait_shot stack 0 stack_lit)
  above "$(lit "$s" "$picture")" 0.05 || fail "no stack picture in the client area ($s)" || return 1
  # The tile of a shown stack keeps its description readable: its text differs from its panel.
  above "$(deviation "$s" 280x110+180+140)" 0.05 || fail "the clicked tile's description is blank ($s)" || return 1
}

# The pointer over the middle of the picture of the stack window last reported ready.
picture_middle() {
  local x y w h
  read -r _ _ _ x y w h <<<"$(grep " picture: " "$log" | tail -n 1)"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
}

# Wheel steps over the picture: the engine reports the next images, the track bar follows, and
# the picture changes.
step_wheel_track_bar() {
  local before after report image bar
  before=$(shot wheel_before)
  report=$(last_report image)
  image=$(echo "$report" | sed -n 's/.* image: \([0-9]*\);.*/\1/p')
  image=${image:-1}
  local count
  count=$(grep -c " image: " "$log" || true)
  picture_middle
  # Each turn once the engine has reported the one before.
  for i in 0 1 2; do
    xdotool click 5
    wait_reports image 30 $((count + i)) || fail "the engine reported no image step $((i + 1)) of three" || return 1
  done
  wheel_changed() { above "$(changed "$before" "$1" "$picture")" 1000; }
  after=$(wait_shot wheel 30 wheel_changed)
  report=$(last_report image)
  echo "after the wheel: $report"
  bar=$(echo "$report" | sed -n 's/.*track bar: \([0-9]*\) of.*/\1/p')
  [ "$(echo "$report" | sed -n 's/.* image: \([0-9]*\);.*/\1/p')" = $((image + 3)) ] ||
    fail "three wheel steps from image $image: $report" || return 1
  [ "$bar" = $((image + 3)) ] || fail "the track bar is not on image $((image + 3)): $report" || return 1
  above "$(changed "$before" "$after" "$picture")" 1000 || fail "the wheel did not change the picture" || return 1
  # The track bar's thumb moved on the screen: the navigator bar at the bottom of the window.
  # The bar hides itself while the mouse is away from it: checked on screen when it shows.
  if above "$(mean "$before" 420x20+850+972)" 0.3 && above "$(mean "$after" 420x20+850+972)" 0.3; then
    above "$(changed "$before" "$after" 420x20+850+972)" 20 || fail "the track bar did not move on screen ($after)" || return 1
  else
    echo "navigator bar hidden: the track bar is checked from the window's report"
  fi
}

# The stack window's Tag button opens the DICOM tag viewer docked below the picture (its rows
# light the lower part of the client area), and a second click closes it again.
step_tag_viewer() {
  local before s
  before=$(shot tag_before)
  click_button Tag "$log" || fail "the program reported no Tag button" || return 1
  tag_open() { above "$(mean "$1" "$tag_grid")" 0.6; }
  s=$(wait_shot tag_viewer 30 tag_open)
  above "$(mean "$s" "$tag_grid")" 0.6 || fail "no tag viewer below the picture after a click on Tag ($s)" || return 1
  # Its first rows are the file meta elements: dark text in light rows.
  above "$(deviation "$s" "$tag_grid")" 0.1 || fail "the tag viewer shows no rows ($s)" || return 1
  # The splitter just above the viewer's search bar drags the viewer higher.
  xdotool mousemove --window "$win" 900 $tag_splitter_y mousedown 1
  # The moves a hand's pace apart, as a drag is made.
  for i in $(seq 1 10); do xdotool mousemove_relative -- 0 -12; sleep 0.05; done
  xdotool mouseup 1
  tag_higher() { above "$(mean "$1" "$tag_grid_higher")" 0.6; }
  s=$(wait_shot tag_viewer_higher 30 tag_higher)
  above "$(mean "$s" "$tag_grid_higher")" 0.6 || fail "dragging the splitter did not raise the tag viewer ($s)" || return 1
  click_button Tag "$log" || fail "the program reported no Tag button" || return 1
  tag_closed() { above 0.6 "$(mean "$1" "$tag_grid")"; }
  s=$(wait_shot tag_closed 30 tag_closed)
  above 0.6 "$(mean "$s" "$tag_grid")" || fail "a second click on Tag left the tag viewer open ($s)" || return 1
}

# The W/L tool from the main tool bar, then a drag in the picture: the engine reports another
# window and the picture changes.
# The face of a reported button (its place in the log) on the screen now, as a checksum.
button_face() {
  set -- $(grep "^button $1: " "$log" | tail -n 1)
  import -window root -crop "$(($5 - 4))x$(($6 - 4))+$(($3 + 2))+$(($4 + 2))" +repage -format '%#' info:
}
# A click on the mouse tool button B of the stack window last reported ready, done once the
# program reports that its handler ran.
click_tool() {
  local tool="$1" clicks
  clicks=$(grep -c "^button $tool clicked: " "$log" || true)
  click_button "$tool" "$log" || { fail "no button $tool"; return 1; }
  wait_until eval '[ "$(grep -c "^button $tool clicked: " "$log" || true)" -gt "$clicks" ]' ||
    { fail "the program did not take the click on $tool"; return 1; }
}
step_window_level() {
  local before after count face
  # The main tool bar posts its tool to the stack windows: the stack window's own W/L button
  # drawn pressed shows that it has taken it.
  face=$(button_face W)
  click_button WL "$log" || fail "the program reported no W/L button" || return 1
  wait_until eval '[ "$(button_face W)" != "$face" ]' || fail "the stack window did not take the W/L tool" || return 1
  before=$(shot window_before)
  count=$(grep -c " window: " "$log" || true)
  picture_middle
  xdotool mousedown 1
  # The moves a hand's pace apart, as a drag is made.
  for i in $(seq 1 10); do xdotool mousemove_relative 8 8; sleep 0.05; done
  xdotool mouseup 1
  wait_reports window 20 "$count" || fail "the engine reported no new window after the drag" || return 1
  window_changed() { above "$(changed "$before" "$1" "$picture")" 5000; }
  after=$(wait_shot window_level 30 window_changed)
  echo "after the drag: $(last_report window)"
  above "$(changed "$before" "$after" "$picture")" 5000 || fail "the drag did not change the picture ($after)" || return 1
}

# The matrix chooser on the main tool bar: hovering grid cell (2, 2) and clicking gives a 2 x 2
# matrix; the shown stack moves into the first cell, the others stay black. A second stack
# (the second study's tile) goes into the next free cell.
step_matrix_2x2() {
  local s chooser reports cell columns
  reports=$(lines_of "^matrix chooser: " "$log")
  click_button Matrix "$log" || fail "the program reported no Matrix button" || return 1
  # The chooser reports its grid's cells as it shows, row by row ("matrix chooser: columns C;
  # cells: x y w h | ..."); the clicks wait for its window too.
  wait_lines_above "$reports" "^matrix chooser: " "$log" || fail "no matrix chooser ($(shot matrix_chooser))" || return 1
  chooser_shown() {
    local w geometry
    chooser=""
    for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
      geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
      eval "$geometry"
      [ "$WIDTH" -lt 600 ] && [ "$HEIGHT" -lt 600 ] && [ "$WIDTH" -gt 150 ] && [ "$HEIGHT" -gt 150 ] && { chooser=$w; return 0; }
    done
    return 1
  }
  wait_until chooser_shown || true
  [ -n "$chooser" ] || fail "no matrix chooser window ($(shot matrix_chooser))" || return 1
  # The middle of the second row's second cell; the picture once the hovered cells are drawn.
  columns=$(grep "^matrix chooser: " "$log" | tail -n 1 | sed -n 's/^matrix chooser: columns \([0-9]*\);.*/\1/p')
  cell=$(grep "^matrix chooser: " "$log" | tail -n 1 | sed 's/.*; cells: //' |
    awk -F' [|] ' -v n=$((columns + 2)) '{ print $n }')
  [ -n "$cell" ] || fail "the chooser reported no cell (2, 2)" || return 1
  set -- $cell
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2))
  shot_settled "${step_shots:-$shots}/main_window_matrix_chooser.png"
  xdotool click 1
  first_cell_lit() { above "$(lit "$1" "$(quarter 0 0)")" 0.05; }
  s=$(wait_shot matrix_2x2 30 first_cell_lit)
  above "$(lit "$s" "$(quarter 0 0)")" 0.05 || fail "no picture in the first cell of the 2 x 2 matrix ($s)" || return 1
  # The program fills the new cells with the next stacks: the second study's stack joins the
  # second cell; with two stacks in the file set's patient the second row stays empty.
  second_cell_lit() { above "$(lit "$1" "$(quarter 1 0)")" 0.05; }
  s=$(wait_shot matrix_2x2 30 second_cell_lit)
  above "$(lit "$s" "$(quarter 1 0)")" 0.05 || fail "the second stack is not in the second cell ($s)" || return 1
  for cell in "0 1" "1 1"; do
    above 0.01 "$(mean "$s" "$(quarter $cell)")" || fail "cell $cell of the 2 x 2 matrix is not empty ($s)" || return 1
  done
}

# The second stack window of the 2 x 2 matrix (the last one ready, its buttons the last
# reported): its tool bar after Z, then W, then M, one above the other in
# main_window_second_toolbar_zwm.png; each pressed button's face shows its picture (not one flat
# colour). Z again gives every window the zoom tool back.
step_second_window_tools() {
  local b bar px pw face line
  read -r _ _ _ px _ pw _ <<<"$(grep " picture: " "$log" | tail -n 1)"
  line=$(grep "^button Z: " "$log" | tail -n 1) || { fail "no Z button reported"; return 1; }
  set -- $line
  bar="${pw}x$(($6 + 8))+${px}+$(($4 - 4))"
  for b in Z W M; do
    click_tool $b || return 1
    xdotool mousemove 5 5
    shot_settled "$work/second_toolbar_$b.png" "$bar"
    convert "$work/second_toolbar_$b.png" -crop "$bar" +repage "$work/second_toolbar_$b.png"
    set -- $(grep "^button $b: " "$log" | tail -n 1)
    face=$(import -window root -crop "$(($5 - 4))x$(($6 - 4))+$(($3 + 2))+$(($4 + 2))" +repage \
      -format '%[fx:standard_deviation]' info:)
    echo "second window, pressed $b: deviation $face"
    above "$face" 0.02 || { fail "the second window's pressed $b is drawn blank"; return 1; }
  done
  convert "$work/second_toolbar_Z.png" "$work/second_toolbar_W.png" "$work/second_toolbar_M.png" -append +repage \
    "${step_shots:-$shots}/main_window_second_toolbar_zwm.png"
  click_tool Z || return 1
}

# The first cell's maximize button on its header: its window covers the whole client area; the
# button again restores the 2 x 2 matrix.
step_maximize_restore() {
  local s reports
  # The program reports each filled cell's button ("button Max<cell>: ...") with its layout,
  # and again once a click on one has laid the matrix out anew.
  reports=$(lines_of "^button Max0: " "$log")
  click_button Max0 "$log" || fail "the program reported no maximize button of the first cell" || return 1
  wait_lines_above "$reports" "^button Max0: " "$log" || fail "the program did not take the maximize click" || return 1
  maximized() { above "$(lit "$1" "$(quarter 1 1)")" 0.05; }
  s=$(wait_shot maximized 30 maximized)
  above "$(lit "$s" "$(quarter 1 1)")" 0.05 || fail "the maximized window does not cover the client area ($s)" || return 1
  click_button Max0 "$log" || fail "the program reported no restore button" || return 1
  restored() {
    above "$(lit "$1" "$(quarter 0 0)")" 0.05 && above "$(lit "$1" "$(quarter 1 0)")" 0.05 &&
      above 0.01 "$(mean "$1" "$(quarter 1 1)")"
  }
  s=$(wait_shot restored 30 restored)
  above "$(lit "$s" "$(quarter 0 0)")" 0.05 || fail "no picture in the first cell after the restore ($s)" || return 1
  above "$(lit "$s" "$(quarter 1 0)")" 0.05 || fail "no picture in the second cell after the restore ($s)" || return 1
  above 0.01 "$(mean "$s" "$(quarter 1 1)")" || fail "the last cell is not empty after the restore ($s)" || return 1
}
