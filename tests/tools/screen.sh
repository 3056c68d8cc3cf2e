# shellcheck shell=bash
# Sourced by the demo and screenshot scripts: running a program on a virtual X server (Xvfb)
# with real input (xdotool), screenshots, and the offscreen fallback. Works with set -e and
# set -u.
#
#   screen_lsan [SUPPRESSIONS]     adds Qt's leak suppressions (lsan_qt.supp) to LSAN_OPTIONS
#   screen_available [TOOL...]     true when Xvfb and every TOOL are installed
#   screen_require TOOL...         fails (exit 1) when Xvfb or a TOOL is missing: scripts/install-deps.sh
#                                  installs them all
#   screen_run WxHxD COMMAND...    runs COMMAND on a new X server of that size (DISPLAY set),
#                                  then stops the server; the command's status
#   screen_run_or_offscreen WxHxD PROGRAM...
#                                  PROGRAM on the xcb platform under Xvfb; without Xvfb, or
#                                  when that run fails, again on the offscreen platform
#   screen_run_input_or_offscreen WxHxD PROGRAM...
#                                  PROGRAM on the xcb platform under Xvfb when xdotool is
#                                  there too (its status is the result), else offscreen
#   screen_shot FILE               the whole screen into FILE (import)
#   VISTREL_WAIT_LIMIT             the outer limit of every wait here, in seconds (240 unless
#                                  set): a correct program never meets it, even on a loaded
#                                  two-core machine; the waits end on their event
#   wait_steps INTERVAL            the steps of a polling loop that sleeps INTERVAL seconds a
#                                  step, as many as the outer limit holds:
#                                    for _ in $(wait_steps 0.2); do COND && break; sleep 0.2; done
#   wait_until COMMAND...          runs COMMAND every 0.2 s until it succeeds or the outer limit
#                                  has passed; its last status (for a file, a window, a count
#                                  that a step makes: never a fixed sleep before the check)
#   process_ended PID              true once process PID has ended: gone, or a zombie not yet
#                                  reaped (also when it is reaped while being looked at)
#   wait_for_line PATTERN LOG [PID] [TRIES]
#                                  waits for a line of LOG matching PATTERN (followed as it is
#                                  written); false when it never came or process PID ended (TRIES,
#                                  of older callers, is not used)
#   window_shown ID                true while window ID is on the screen (mapped and viewable)
#   popup_windows                  the ids of the pop-up windows on the screen (open menus, hints:
#                                  top-level windows the window manager does not place), sorted
#   menu_shown                     true while a pop-up window is on the screen
#   new_popup BEFORE               the id of a pop-up window on the screen that was not among
#                                  BEFORE (what popup_windows gave earlier), waited for; empty
#                                  when none came
#   windows_closed IDS             true once none of the windows IDS is on the screen
#   shot_settled FILE [REGION]     the whole screen into FILE once it has stopped changing (in
#                                  REGION, WxH+X+Y, when given: leave out what blinks): two
#                                  screenshots in a row alike; for pictures a person looks at,
#                                  taken after the step's own event. The last one at the outer limit
#   find_window NAME [SECONDS] [PID] [STOP_PATTERN STOP_LOG]
#                                  the id of the first visible window whose title matches NAME,
#                                  waited for (SECONDS, the outer limit unless told; less when
#                                  process PID ends or STOP_LOG gets a line matching STOP_PATTERN,
#                                  for a window that may not come); empty when none came
#   copy_vistrel OUT DIR [EXTRA...] the program and its parts from the build into DIR
#   shipped_gui_section OUT        the [GUI] section of the build's shipped Vistrel.ini (the
#                                  English module for texts, pictures and colours), for a run
#                                  that writes an ini of its own: without it the program loads
#                                  no module and has no colour page (its tiles stay white)
#   region_has_colour FILE "x y w h" COLOUR
#                                  true when some pixel of that region of the picture FILE has
#                                  COLOUR exactly (an ImageMagick colour: "rgb(192,112,16)")
#   drag_by X Y DX DY [STEPS]      a left-button drag with the real mouse from (X, Y) by
#                                  (DX, DY) per step, 8 steps
#   click_button NAME LOG          clicks a button whose place Vistrel.exe reported in LOG
#   menu_item_index LOG MENU ITEM  the 1-based place of the first item beginning with ITEM (in
#                                  upper or lower case, as the language module writes it) among
#                                  the items LOG last reported for menu MENU, a tab and its whole
#                                  caption; false when there is none
#   choose_menu_item LOG MENU ITEM [SUB [COMMAND]]
#                                  walks the open menu MENU with the keyboard by its reported
#                                  items to ITEM (and into its sub-menu to SUB) and chooses it;
#                                  false with the reason on stderr when an item is missing;
#                                  COMMAND (a string, evaluated) runs once the sub-menu shows (a
#                                  screenshot of it)
#   navigator_place LOG ok|cancel|patient [N]
#                                  "x y w h" of the patient navigator's Ok, Cancel or patient row
#                                  N (from 1) as its last report in LOG gives it ("navigator: ok
#                                  ...", as it shows and after each choice); empty when none
#   click_navigator LOG ok|cancel|patient [N]
#                                  clicks the middle of that place; false when it was not reported
#   vistrel_start_up LOG ERR NAVIGATOR [ROW] [END]
#                                  starts ./Vistrel.exe of the current folder on the xcb platform
#                                  with VISTREL_REPORT_WINDOW=1 (output in LOG, errors in ERR,
#                                  which may be LOG), its id in vistrel_pid, killed on exit; Yes
#                                  to "About Vistrel"; Ok on the patient navigator (NAVIGATOR:
#                                  "required", "optional" or "none"), after a click on its patient
#                                  row ROW when given, and its report of the choice; Ok is
#                                  clicked, or with END "key" the Return key is pressed; then
#                                  waits for the study boxes ("boxes complete"). False with the
#                                  reason on stderr.

screen_tools_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Under a desktop's locale (scripts/test.sh runs the end-to-end tests again with LC_ALL set to
# de_DE.UTF-8 and tr_TR.UTF-8) the programs under test take it, while the scripts' own tools
# (awk, sort, grep, ImageMagick, xdotool) keep the C form through the wrappers of c_locale/,
# first on PATH for this script and everything it starts.
case "${LC_ALL:-}" in
  "" | C | POSIX | C.UTF-8 | C.utf8) ;;
  *) case ":$PATH:" in *":$screen_tools_dir/c_locale:"*) ;; *) export PATH="$screen_tools_dir/c_locale:$PATH" ;; esac ;;
esac
# Exported, so that the scripts a test writes and runs have it too.
export VISTREL_WAIT_LIMIT="${VISTREL_WAIT_LIMIT:-240}"
# The program's wait for a stack's engine to start takes the same limit (a loaded machine may
# start an engine slowly; the program's own 10 s time-out is not what these tests check).
export VISTREL_ENGINE_START_MS="${VISTREL_ENGINE_START_MS:-$((VISTREL_WAIT_LIMIT * 1000))}"
# These servers have no session bus. Without an address, Qt's accessibility bridge (at the
# first label a window sets) has libdbus fork the running, threaded program to start
# dbus-launch and read that child's answer; once in a while on a loaded machine the answer
# never comes, and the program waits for it for ever before its first window shows. An address
# that refuses at once leaves the programs (and their engines) without a bus, as a desktop
# without one would.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/vistrel-tests-no-session-bus}"

screen_lsan() {
  local supp="${1:-$screen_tools_dir/../../platform/vcl/tests/lsan_qt.supp}"
  # System libraries under the X11 plugin keep some allocations until exit.
  export LSAN_OPTIONS="suppressions=${supp}${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

screen_available() {
  local tool
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null 2>&1 || return 1
  done
}

screen_require() {
  local tool
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
  done
}

# Xvfb picks a free display itself (-displayfd) and writes its number once it listens, so
# parallel runs never race for a display. -noreset: by default the server resets itself each
# time its last client leaves (the probe below, every short xdotool call before the program's
# window is up), and a client that connects during the reset is refused: the program then
# aborts with "could not connect to display" (5 of 1,000 back-to-back connections on a loaded
# machine; none with -noreset). A server that wrote its number but does not answer is stopped
# and another one started, three tries in all. The server ends with the subshell, whatever the
# command's outcome.
screen_start_server() {
  local geometry="$1" try
  for try in 1 2 3; do
    : >"$screen_dir/display"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$screen_dir/display" 2>"$screen_dir/log" &
    xvfb_pid=$!
    wait_for_line . "$screen_dir/display" $xvfb_pid 200 || true
    if [ -s "$screen_dir/display" ]; then
      DISPLAY=":$(head -n 1 "$screen_dir/display")"
      export DISPLAY
      screen_answers && return 0
      echo "Xvfb on $DISPLAY does not answer (try $try):" >&2
    else
      echo "Xvfb did not start (try $try):" >&2
    fi
    cat "$screen_dir/log" >&2
    kill $xvfb_pid 2>/dev/null || true
    wait $xvfb_pid 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}

# The numbers 1 to the count of steps of the given length that the outer limit holds, for a
# polling loop: `for _ in $(wait_steps 0.2); do ...; sleep 0.2; done`. A loop whose looks take
# long (screenshots) also checks the clock ($SECONDS), or it outlasts the limit many times over
# on a loaded machine.
wait_steps() {
  seq 1 "$(awk -v limit="$VISTREL_WAIT_LIMIT" -v step="$1" 'BEGIN { print int(limit / step) }')"
}

# True once a client can open the display (false when the server ended first); without a probe
# tool, true.
screen_answers() {
  local probe end=$((SECONDS + VISTREL_WAIT_LIMIT))
  if command -v xdpyinfo >/dev/null 2>&1; then probe=(xdpyinfo)
  elif command -v xdotool >/dev/null 2>&1; then probe=(xdotool getdisplaygeometry)
  else return 0; fi
  while [ $SECONDS -lt $end ]; do
    "${probe[@]}" >/dev/null 2>&1 && return 0
    kill -0 $xvfb_pid 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

screen_run() {
  local geometry="$1"
  shift
  (
    screen_dir=$(mktemp -d)
    # The named objects (events, mappings, the window list, the single-instance marks of the
    # print manager and the composer) of this run's programs are its own: tests running side by
    # side must not hand their jobs to one another's print manager. They are in memory, as a
    # user's programs keep them (/dev/shm), not on the disk, whose flushes a user never waits for.
    named_dir=$(mktemp -d -p /dev/shm vistrel-run.XXXXXX 2>/dev/null || mktemp -d)  # 0700, as the programs ask
    xvfb_pid=""
    # The removal never decides the run's outcome (under set -e a failing command in the trap
    # would): an engine of a killed program may still be writing its named objects there.
    trap '[ -z "$xvfb_pid" ] || { kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; } || true; rm -rf "$screen_dir" "$named_dir" 2>/dev/null || rm -rf "$screen_dir" "$named_dir" || true' EXIT
    screen_start_server "$geometry" || exit 1
    export VISTREL_NAMED_FOLDER="$named_dir"
    # In the background, so that a stop signal is handled at once and the server ends too.
    "$@" &
    command_pid=$!
    trap 'kill $command_pid 2>/dev/null || true; exit 143' TERM INT HUP
    wait $command_pid
  )
}

screen_run_or_offscreen() {
  local geometry="$1"
  shift
  if screen_available && screen_run "$geometry" env QT_QPA_PLATFORM=xcb "$@"; then
    :
  else
    echo "Xvfb not available: rendering offscreen"
    QT_QPA_PLATFORM=offscreen "$@"
  fi
}

screen_run_input_or_offscreen() {
  local geometry="$1"
  shift
  if screen_available xdotool; then
    screen_run "$geometry" env QT_QPA_PLATFORM=xcb "$@"
  else
    echo "Xvfb or xdotool not available: rendering offscreen"
    QT_QPA_PLATFORM=offscreen "$@"
  fi
}

screen_shot() {
  import -window root "$1"
}

# True once COMMAND... holds, asked every 0.2 s; false once the outer limit has passed on the
# clock (a check that is itself slow does not stretch the limit).
wait_until() {
  local end=$((SECONDS + ${VISTREL_WAIT_LIMIT%.*}))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# The ids of the running processes whose program file is PATH, one a line (none: nothing).
pids_of_program() {
  local exe p
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$1" ] && { p=${exe%/exe}; echo "${p#/proc/}"; }
  done
  return 0
}

process_ended() {
  local stat
  kill -0 "$1" 2>/dev/null || return 0
  # Reaped between the two looks: the status file is gone with it.
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ -z "$stat" ] || [ "${stat:0:1}" = Z ] || [ "${stat:0:1}" = X ]
}

# tail follows the log (inotify) and ends when grep has its line, when process PID ends or at the
# outer limit; the log read once more decides, whatever ended the follow.
wait_for_line() {
  local pattern="$1" log="$2" pid="${3:-}"
  local follow=(tail -n +1 -F)
  [ -z "$pid" ] || follow+=(--pid="$pid")
  { timeout "$VISTREL_WAIT_LIMIT" "${follow[@]}" "$log" 2>/dev/null || true; } | grep -q -m 1 -- "$pattern" || true
  grep -q -- "$pattern" "$log" 2>/dev/null
}

# xdotool dies of an X error (BadWindow) when a window it lists is destroyed before it reads
# its attributes, as dialogs and menus come and go during start-up; so each search is short
# and a failed one is simply tried again.
find_window() {
  local name="$1" seconds="${2:-$VISTREL_WAIT_LIMIT}" pid="${3:-}" stop="${4:-}" stop_log="${5:-}" found=""
  local end=$((SECONDS + seconds))
  while :; do
    found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || break
    [ -z "$stop" ] || ! grep -q -- "$stop" "$stop_log" 2>/dev/null || break
    [ $SECONDS -lt $end ] || break
    sleep 0.2
  done
  echo "$found"
}

window_shown() {
  xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

popup_windows() {
  local id info
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    if grep -q "Map State: IsViewable" <<<"$info" && grep -q "Override Redirect State: yes" <<<"$info"; then
      echo "$id"
    fi
  done | sort
}

menu_shown() {
  [ -n "$(popup_windows)" ]
}

new_popup() {
  local before="$1" found="" _ end=$((SECONDS + ${VISTREL_WAIT_LIMIT%.*}))
  for _ in $(wait_steps 0.2); do
    found=$(comm -13 <(printf '%s\n' "$before") <(popup_windows) | grep . | head -n 1 || true)
    [ -z "$found" ] || break
    # A step's looks take longer than its pause on a loaded machine: the limit is the clock's.
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.2
  done
  echo "$found"
}

windows_closed() {
  local id
  for id in $1; do window_shown "$id" && return 1; done
  return 0
}

shot_settled() {
  local file="$1" region="${2:-}" previous="" now _ end=$((SECONDS + ${VISTREL_WAIT_LIMIT%.*}))
  for _ in $(wait_steps 0.2); do
    [ "$SECONDS" -lt "$end" ] || return 0
    import -window root "$file" || return 1
    if [ -n "$region" ]; then
      now=$(convert "$file" -crop "$region" +repage -format '%#' info:)
    else
      now=$(identify -format '%#' "$file")
    fi
    [ "$now" = "$previous" ] && return 0
    previous=$now
    sleep 0.2
  done
}

drag_by() {
  local x="$1" y="$2" dx="$3" dy="$4" steps="${5:-8}" step
  xdotool mousedown 1
  # The moves a hand's pace apart, as a drag is made.
  for step in $(seq 1 "$steps"); do
    xdotool mousemove $((x + dx * step)) $((y + dy * step))
    sleep 0.05
  done
  xdotool mouseup 1
}

# Clicks the middle of a button whose place Vistrel.exe reports on the screen with
# VISTREL_REPORT_WINDOW=1 ("button <name>: x y width height"), so that a test does not depend on
# where the tool strips put it. False when the program reported no such button.
# VISTREL_SCREEN_SCALE: the program's scale (QT_SCALE_FACTOR), by which its reported places are
# multiplied into screen pixels (here and in click_navigator).
click_button() {
  local name="$1" log="$2" line=""
  wait_for_line "^button $name: " "$log" || return 1
  line=$(grep "^button $name: " "$log" | tail -n 1)
  set -- $line
  local s=${VISTREL_SCREEN_SCALE:-1}
  xdotool mousemove $((($3 + $5 / 2) * s)) $((($4 + $6 / 2) * s)) click 1
}

menu_item_index() {
  local log="$1" menu="$2" wanted="$3" items i=0 item
  items=$(grep "^menu $menu: " "$log" | tail -n 1 | sed "s|^menu $menu: ||")
  while IFS= read -r item; do
    i=$((i + 1))
    case "${item,,}" in "${wanted,,}"*) printf '%s\t%s\n' "$i" "$item"; return 0 ;; esac
  done < <(printf '%s\n' "$items" | sed 's/ | /\n/g')
  return 1
}

# Clicks a reported button whose drop-down menu the program reports as it opens ("menu <name>:
# ..."), and waits for that report: the menu is on the screen before an item is chosen.
open_button_menu() {
  local button="$1" menu="$2" log="$3" before
  before=$(grep -c "^menu $menu: " "$log" || true)
  click_button "$button" "$log" || return 1
  wait_until eval '[ "$(grep -c "^menu $menu: " "$log" || true)" -gt "$before" ]' || return 1
  # The report comes as the menu is about to show: keys go to it once its window is there.
  wait_until menu_shown
}

# True once WINDOW holds the keyboard's focus: keys typed before that go to another window.
has_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$1" ]
}

# Tab moves to the next item (the arrow keys belong to the stack windows' image stepping);
# Return opens a sub-menu with its first item chosen. The keys wait for the menu's window (its
# report comes as it is about to show); the choice is made once the menus have closed: keys
# typed next would go to them.
choose_menu_item() {
  local log="$1" menu="$2" found n menus _
  found=$(menu_item_index "$log" "$menu" "$3") || { echo "no item $3 in menu $menu" >&2; return 1; }
  n=${found%%$'\t'*}
  wait_until menu_shown || { echo "menu $menu is not on the screen" >&2; return 1; }
  menus=$(popup_windows)
  # Keys a person's pace apart.
  for _ in $(seq 1 "$n"); do xdotool key Tab; sleep 0.15; done
  if [ $# -ge 4 ]; then
    xdotool key Return
    # The sub-menu reports its items as it opens, then shows beside the menu.
    wait_for_line "^menu $menu/${found#*$'\t'}: " "$log" || { echo "sub-menu $3 did not open" >&2; return 1; }
    wait_until eval '[ "$(popup_windows | wc -l)" -gt "$(wc -l <<<"$menus")" ]' ||
      { echo "sub-menu $3 is not on the screen" >&2; return 1; }
    menus=$(popup_windows)
    found=$(menu_item_index "$log" "$menu/${found#*$'\t'}" "$4") || { echo "no item $4 under $3" >&2; return 1; }
    n=${found%%$'\t'*}
    for _ in $(seq 2 "$n"); do xdotool key Tab; sleep 0.15; done
    [ -z "${5:-}" ] || eval "$5"
  fi
  xdotool key Return
  wait_until windows_closed "$menus" || { echo "menu $menu did not close" >&2; return 1; }
}

# When a run ends in failure: how the program ended, or, while it still runs, where each of its
# threads stands (a program that stopped answering shows where it waits).
vistrel_report_end() {
  local rc="$1" state
  [ "$rc" != 0 ] && [ -n "${vistrel_pid:-}" ] || return 0
  state=$(awk '{ print $3 }' "/proc/$vistrel_pid/stat" 2>/dev/null || true)
  if [ -n "$state" ] && [ "$state" != Z ]; then
    echo "the program (pid $vistrel_pid) still runs, in state $state" >&2
    if command -v gdb >/dev/null 2>&1; then
      timeout 120 gdb -p "$vistrel_pid" -batch -nx -ex "thread apply all bt 25" 2>/dev/null |
        grep -E "^Thread |^#" >&2 || true
    fi
  else
    local status=0
    wait "$vistrel_pid" 2>/dev/null || status=$?
    echo "the program (pid $vistrel_pid) had ended, status $status (above 128: signal $((status - 128)))" >&2
  fi
}

navigator_place() {
  local log="$1" line
  line=$(grep "^navigator: " "$log" 2>/dev/null | tail -n 1)
  case "$2" in
    ok) sed -n 's/^navigator: ok \([-0-9 ]*\);.*/\1/p' <<<"$line" ;;
    cancel) sed -n 's/.*; cancel \([-0-9 ]*\);.*/\1/p' <<<"$line" ;;
    patient) sed -n 's/.*; patients: //p' <<<"$line" | awk -F' [|] ' -v n="${3:-1}" '{ print $n }' ;;
  esac
}

click_navigator() {
  local place x y w h
  place=$(navigator_place "$@")
  [ -n "$place" ] || return 1
  read -r x y w h <<<"$place"
  local s=${VISTREL_SCREEN_SCALE:-1}
  xdotool mousemove $(((x + w / 2) * s)) $(((y + h / 2) * s)) click 1
}

vistrel_start_up() {
  local log="$1" err="$2" navigator="$3" row="${4:-}" end="${5:-click}" about nav reports
  if [ "$err" = "$log" ]; then
    QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>&1 &
  else
    QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>"$err" &
  fi
  vistrel_pid=$!
  trap 'vistrel_report_end $?; kill -9 $vistrel_pid 2>/dev/null || true' EXIT
  about=$(find_window "About Vistrel" "" "$vistrel_pid")
  [ -n "$about" ] || { echo "no start-up question" >&2; return 1; }
  # Its report comes as it shows: the click then finds its buttons.
  wait_for_line "^about: " "$log" "$vistrel_pid" || { echo "the start-up question reported nothing" >&2; return 1; }
  click_button AboutOk "$log" || { echo "the start-up question reported no Ok" >&2; return 1; }
  if [ "$navigator" != none ]; then
    # An optional navigator may not come: the opening's end ends the search.
    if [ "$navigator" = required ]; then
      nav=$(find_window "DICOMDIR Navigator" "" "$vistrel_pid")
    else
      # The opening ends only after its navigator has closed: its end means none came.
      nav=$(find_window "DICOMDIR Navigator" "" "$vistrel_pid" "^opening ended: 1;" "$log")
    fi
    if [ -n "$nav" ]; then
      wait_until has_focus "$nav" || { echo "the navigator did not take the keyboard" >&2; return 1; }
      # It reports its rows and buttons as it shows, and again once a choice has laid it out anew
      # (its height may change): each click goes where the last report says.
      wait_for_line "^navigator: " "$log" "$vistrel_pid" || { echo "the navigator reported nothing" >&2; return 1; }
      if [ -n "$row" ]; then
        reports=$(lines_of "^navigator: " "$log")
        click_navigator "$log" patient "$row" || { echo "the navigator reported no patient row $row" >&2; return 1; }
        wait_lines_above "$reports" "^navigator: " "$log" || { echo "the navigator did not take patient row $row" >&2; return 1; }
      fi
      if [ "$end" = key ]; then
        xdotool key Return  # its Ok is the default button
      else
        click_navigator "$log" ok || { echo "the navigator reported no Ok" >&2; return 1; }
      fi
    elif [ "$navigator" = required ]; then
      echo "no patient navigator" >&2
      return 1
    fi
  fi
  wait_for_line "boxes complete" "$log" "$vistrel_pid" || { echo "no study boxes" >&2; return 1; }
}

# Copies the program from the build's OUT folder into a test's own folder DIR: Vistrel.exe with
# its resources, language module, engine (and its film module and starter) and components,
# the language data, and the EXTRA files named (those that OUT has). False without Vistrel.exe.
copy_vistrel() {
  local out="$1" dir="$2" f
  shift 2
  for f in Vistrel.exe Vistrel.exe.res Lingopack_English.dll Tagbook.dll Pixtrane.exe PixtraneAvi.so ProcessGate \
           Packwell.dll Unpackwell.dll Motivar.dll "$@"; do
    # Replaced, not written over: a program of an earlier run may still be running from there.
    if [ -e "$out/$f" ]; then cp --remove-destination "$out/$f" "$dir/"; fi
  done
  if [ -d "$out/LEXICA_DATA" ]; then cp -r "$out/LEXICA_DATA" "$dir/"; fi
  [ -e "$dir/Vistrel.exe" ]
}

shipped_gui_section() {
  tr -d '\r' <"$1/Vistrel.ini" | awk '/^\[/ { gui = ($0 == "[GUI]") } gui'
}

region_has_colour() {
  local x y w h
  read -r x y w h <<<"$2"
  # The colour's pixels white, every other black: the brightest pixel tells.
  [ "$(convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -alpha off -fill black +opaque "$3" \
         -fill white -opaque "$3" -format '%[fx:maxima>0.5]' info:)" = 1 ]
}

# A session's program: the program of the build folder $1 with the data broker copied into $3, a
# host store of session $4 made there ("$3/host") by the make_host_store tool $2 and named by the
# program's ini, which names the English module as the shipped one does; the store is the ini's
# alone (VISTREL_HOST_STORE unset).
copy_vistrel_with_host() {
  local out="$1" maker="$2" dir="$3" session="$4"
  copy_vistrel "$out" "$dir" Fetchbay.dll
  "$maker" "$dir/host" "$session"
  { shipped_gui_section "$out"; printf '[HOST]\nStoreFolder=%s\n' "$dir/host"; } >"$dir/Vistrel.ini"
  unset VISTREL_HOST_STORE
}

# ---- The first study box's tiles as the program last reported them
#   first_box_tiles LOG [open]     "x y w h | x y w h | ..." of study box 0's tiles on the screen,
#                                  from its latest report with tiles (with "open", its latest
#                                  while open); empty before any
#   first_tile_place LOG [open]    "x y w h" of the first of them
first_box_tiles() {
  grep "^study box 0: .*; ${2:+$2; }tiles: [0-9-]" "$1" 2>/dev/null | tail -n 1 | sed 's/.*; tiles: //'
}

first_tile_place() {
  first_box_tiles "$@" | sed -n 's/^\([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\).*/\1 \2 \3 \4/p'
}

# ---- The tile the program reports selected
#   log_lines LOG                  the count of LOG's lines now: a FROM for those below, so that
#                                  only what the program reports after a step counts
#   selected_tile LOG [FROM]       "x y w h" of the stack tile the program last reported selected
#                                  ("tile selected: stack ...", after LOG's line FROM when given):
#                                  the tile of the stack it shows; empty while there is none
#   click_selected_tile LOG [FROM] waits for such a report, then clicks the middle of that tile;
#                                  false when none came
log_lines() {
  wc -l <"$1" 2>/dev/null || echo 0
}

selected_tile() {
  tail -n +"$((${2:-0} + 1))" "$1" 2>/dev/null | grep "^tile selected: stack " | tail -n 1 |
    sed -n 's/^tile selected: stack \([0-9-]*\) \([0-9-]*\) \([0-9]*\) \([0-9]*\).*/\1 \2 \3 \4/p'
}

click_selected_tile() {
  local log="$1" from="${2:-0}" x y w h
  wait_until eval '[ -n "$(selected_tile "$log" "$from")" ]' || return 1
  read -r x y w h <<<"$(selected_tile "$log" "$from")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}

# ---- Report lines counted, context menus, question boxes, window places
#   lines_of PATTERN LOG           the count of LOG's lines matching PATTERN (0 without LOG)
#   wait_lines_above N PATTERN LOG waits until LOG has more than N lines matching PATTERN (a
#                                  report that comes again, counted before the step that makes it)
#   open_context_menu X Y MENU LOG right-clicks at X Y and waits for the menu MENU the program
#                                  reports as it opens, then for its window on the screen
#   answer_box ID KEY              presses KEY in the question box ID once it holds the keyboard,
#                                  then waits until the box is gone; false when either never came
#   window_placed ID X Y           true while window ID's top-left corner is at X Y
lines_of() {
  grep -c -- "$1" "$2" 2>/dev/null || true
}

wait_lines_above() {
  local n="$1" pattern="$2" log="$3"
  wait_until eval '[ "$(lines_of "$pattern" "$log")" -gt "$n" ]'
}

open_context_menu() {
  local x="$1" y="$2" menu="$3" log="$4" before
  before=$(lines_of "^menu $menu: " "$log")
  xdotool mousemove "$x" "$y" click 3
  wait_lines_above "$before" "^menu $menu: " "$log" || return 1
  # The report comes as the menu is about to show: keys go to it once its window is there.
  wait_until menu_shown
}

answer_box() {
  local box="$1" key="$2"
  wait_until has_focus "$box" || return 1
  xdotool key "$key"
  wait_until eval '! window_shown "$box"'
}

window_placed() {
  local X="" Y="" WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  [ "$X" = "$2" ] && [ "$Y" = "$3" ]
}
