#!/usr/bin/env bash
# Vistrel.exe beside two peer viewers, aeskulap and ImageJ, on the same 300-image CT stack under
# Xvfb (1600 x 1000), in alternated rounds, with real input (xdotool) and the screen's pixels
# (XShm samplers of bench/engine_screen) as the only clock of what a user sees.
#   bench/peers_screen/run_peers.sh [BUILD] [ROUNDS] [--programs LIST] [--figures LIST] [--set SET]
#     BUILD      the build folder (default build/release); its out/ holds Vistrel.exe and the
#                samplers screen_lit and screen_counter
#     ROUNDS     rounds (default 3); in each round every program runs once, the order turning
#                by one program a round
#     --programs vistrel,aeskulap,aeskulap_menus,imagej,imagej_whole (default all): each peer
#                started its fastest way (aeskulap --dicomdir; ImageJ's image sequence as a
#                virtual stack) and its second way (aeskulap through its menus and file
#                chooser; ImageJ reading the whole sequence first)
#     --figures  first,wheel4,wheel1,memory,mpr,mpr1 (default all but mpr1; mpr and mpr1 are
#                Vistrel's only)
#     --set      ct300 (default: 300 CT images with their own DICOMDIR, made by make_ct300.py)
#                or ct5000 (the 5,000-image DICOMDIR of make_viewer_fileset.py --bench, whose
#                first series is the same stack without the index blocks), or both, comma
#                separated: their rounds one set after the other, the medians of each
# The figures, for each run of each program:
#   first    ms from the program's start to its first picture on the screen (screen_lit on the
#            image's middle), and from the user's last action before it (Vistrel: Yes to the
#            start-up question; aeskulap: the double click on the study of its DICOMDIR
#            browser; ImageJ: none, the stack is opened from the command line); for Vistrel
#            also first_answered: first less the time its start-up question stood on the screen
#   wheel4   distinct pictures a second on the screen while 299 wheel turns go over the picture
#            4 ms apart (screen_counter over the image's middle, from the first change to the
#            last); wheel1 the same with turns 1 ms apart (back through the stack); beside each,
#            wheel4_shown and wheel1_shown: how many of the 299 turns showed a picture, a figure
#            of its own (a viewer that draws a few pictures for the whole wheel shows a rate
#            over those few)
#   memory   peak resident memory (VmHWM) of the program's processes once stepping is done,
#            MiB: Vistrel.exe with its engine Pixtrane.exe, aeskulap, ImageJ's Java process
#   mpr      Vistrel only: the 3D button, "MIP", then the "MPR Position" drag (400 moves 4 ms
#            apart through the plane's middle) counted as above: the coronal plane (mpr_plane),
#            the oblique one (mpr_oblique: a click on the overlay's OBLIQUE title), the coronal
#            plane with a 10 mm and a 30 mm MIP slab ("MPR Thickness" drags up: mpr_mip10,
#            mpr_mip30), the oblique plane with the 30 mm slab (mpr_oblique_mip30) and that
#            plane tilted 15 degrees about its columns too ("MPR Triangulation" dragged 60 pixels
#            to the left: no voxel axis followed) with the slab (mpr_twice_mip30); the
#            engine's overlay, dumped to a file in /dev/shm, must show the plane and the slab,
#            else the figure is "none"; each line gives the load average before and after it;
#            odd rounds take the figures in that order, even ones the other way round
#   mpr1     the same drags with moves 1 ms apart (mpr1_plane ... mpr1_oblique_mip30): the
#            engine's ceiling rather than the input's rate
# and the load average before and after each run. BENCH_DEBUG=1 also keeps a screenshot of
# aeskulap's file chooser and of ImageJ's window once placed. The median of each figure, and Vistrel's
# median divided by each peer's, are printed at the end; every run's line is kept in
# $VISTREL_BENCH_CACHE/peers_screen/results.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/tools/screen.sh
source bench/first_stack.sh
source bench/cached_set.sh

# ---- Inside the Xvfb session ----
if [ "${1:-}" = --inside ]; then
  out=$2 set_dir=$3 rounds=$4 programs=$5 figures=$6 results=$7 work=$8 set=$9 dumps=${10}
  wants() { [[ ",$figures," == *",$1,"* ]]; }
  load() { cut -d' ' -f1 /proc/loadavg; }
  now_ms() { date +%s%3N; }
  # Where each program shows the stack's image on the 1600 x 1000 screen (its middle, and the
  # screen pixels per image pixel), as measured from screenshots of this layout.
  # (aeskulap_menus and imagej_whole are the same programs started their second way.)
  declare -A centre_x=([vistrel]=1056 [aeskulap]=793 [aeskulap_menus]=793 [imagej]=440 [imagej_whole]=440)
  declare -A centre_y=([vistrel]=548 [aeskulap]=521 [aeskulap_menus]=521 [imagej]=450 [imagej_whole]=450)
  declare -A zoom=([vistrel]=1.67 [aeskulap]=1.70 [aeskulap_menus]=1.70 [imagej]=1.70 [imagej_whole]=1.70)
  declare -A patch=([vistrel]=30 [aeskulap]=30 [aeskulap_menus]=30 [imagej]=30 [imagej_whole]=30)
  # The 5,000-image set's study has 50 series: aeskulap shows the first 16 in a 4 x 4 grid,
  # the first series in its first cell (its pictures are watched there; no wheel figures).
  if [ "$set" = ct5000 ]; then
    for a in aeskulap aeskulap_menus; do centre_x[$a]=192 centre_y[$a]=194 patch[$a]=10; done
  fi
  # The counted region: image columns 100 to 412 and rows 96 to 340 (the index blocks, the
  # sphere and the lungs' tops), away from every program's texts.
  region_of() {
    awk -v x="${centre_x[$1]}" -v y="${centre_y[$1]}" -v z="${zoom[$1]}" \
      'BEGIN { printf "%d %d %d %d\n", x - 156 * z, y - 160 * z, 312 * z, 244 * z }'
  }
  # The processes of a program: PID and its descendants.
  tree() {
    local p
    echo "$1"
    for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do tree "$p"; done
  }
  cpu_ticks() {
    local p total=0 t
    for p in "$@"; do
      t=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)
      total=$((total + t))
    done
    echo "$total"
  }
  # Waits (at most 60 s) until the program's processes used less than 50 ms of processor time
  # in half a second: its images read, its caches filled.
  wait_idle() {
    local before after _
    before=$(cpu_ticks $(tree "$1"))  # the ids, one a word
    for _ in $(seq 1 120); do
      sleep 0.5
      after=$(cpu_ticks $(tree "$1"))
      [ $((after - before)) -le 5 ] && return 0
      before=$after
    done
  }
  # VmHWM of the program's processes, MiB, and the parts ("1 + 2").
  peak_memory() {
    local p kb total=0 parts=""
    for p in $(tree "$1"); do
      kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$p/status" 2>/dev/null || true)
      [ -n "$kb" ] || continue
      total=$((total + kb))
      parts="$parts${parts:+ + }$(cat "/proc/$p/comm") $((kb / 1024))"
    done
    echo "$((total / 1024)) $parts"
  }
  stop_program() {
    local pids
    pids=$(tree "$1")
    kill $pids 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 $pids 2>/dev/null || break; sleep 0.1; done
    kill -9 $pids 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  }
  # The first picture: screen_lit samples a 30 x 30 patch (10 x 10 in a grid's cell) of the image's middle (the body's grey
  # between the lungs) until 90 % of it is brighter than 0.3 and darker than 0.7 (not a white
  # list or a grey dialog of the program); watch_first starts it (it first
  # waits out a picture left there) and first_picture sets `first` to the ms from $1 (ms since
  # the epoch) to the picture, "none" when none came.
  watch_first() {
    lit_log=$work/lit.log
    local p=${patch[$1]}
    if [[ $1 == imagej* ]]; then
      # ImageJ puts its image window where it likes (not always where it was told): the
      # whole screen is watched until 3 % of it is the body's grey (its own bars are lighter).
      "$out/screen_lit" 0 0 1600 1000 0.3 0.03 120 0.7 >"$lit_log" &
    else
      "$out/screen_lit" $((centre_x[$1] - p / 2)) $((centre_y[$1] - p / 2)) $p $p 0.3 0.9 120 0.7 >"$lit_log" &
    fi
    lit_pid=$!
    wait_for_line '^watching' "$lit_log" $lit_pid 100 || true
  }
  first_picture() {
    wait $lit_pid || true
    local at
    at=$(sed -n 's/^lit //p' "$lit_log")
    if [ -n "$at" ] && [ "$at" != none ]; then first=$((at - $1)); else first=none; fi
    import -window root "$work/${2}_first.png"
  }
  lit_at() { sed -n 's/^lit //p' "$lit_log" | grep -x '[0-9]*' || echo 0; }
  # Distinct pictures while input goes over the region of program $1: $2 a command that makes
  # the input; prints "<pictures> <seconds> <input seconds>".
  count_pictures() {
    local program=$1 log=$work/counter.log started ended
    shift
    "$out/screen_counter" $(region_of "$program") 2000 120 >"$log" 2>"$log.err" &
    # Neither a counter that ended before counting nor failed input may end this function
    # unheard (under set -e it would, and the figure would read "none" with no reason).
    local counter=$! status=0 input=0
    wait_for_line '^counting' "$log" $counter || true
    started=$(now_ms)
    "$@" || input=$?
    ended=$(now_ms)
    wait $counter || status=$?
    local pictures="" seconds=""
    read -r _ pictures _ seconds _ _ < <(grep '^pictures' "$log") || true
    # A counter that gave no count (it did not start, or ended early) is told, not a 0, with
    # how it ended (on this script's standard error).
    if [ -z "$pictures" ] || [ "$input" != 0 ]; then
      echo "no count: the input ended with status $input, screen_counter with status $status: $(tr '\n' ' ' <"$log.err")" >&2
      echo "none none none"
      return 0
    fi
    echo "$pictures $seconds $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", (b - a) / 1000 }')"
  }
  wheel_turns() { xdotool click --repeat 299 --delay "$1" "$2"; }
  # Records one figure: "<program> <round> <figure> <value> [<notes>]".
  record() { echo "$*" | tee -a "$results"; }
  rate() {
    [[ "$1" =~ ^[0-9]+$ ]] || { echo none; return; }  # no count
    awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0) ? n / s : 0 }'
  }
  # The turns a user saw: the distinct pictures of a wheel figure, a figure of its own, since a
  # rate over the few pictures a viewer drew (one to ten for 299 turns) reads like stepping.
  shown() {
    [[ "$1" =~ ^[0-9]+$ ]] || { echo none; return; }
    echo "$1"
  }
  # The wheel figures over the picture of program $1 (PID $2), the picture's middle under the
  # mouse: 299 turns 4 ms apart forward, then 299 turns 1 ms apart back. A program that steps
  # the other way round gets the other buttons.
  wheel_figures() {
    local program=$1 pid=$2 forward=5 back=4 pictures seconds sent
    xdotool mousemove "${centre_x[$program]}" "${centre_y[$program]}"
    sleep 1
    if wants wheel4 || wants wheel1; then
      read -r pictures seconds sent < <(count_pictures "$program" wheel_turns 4 $forward)
      if ! [[ "${pictures:-0}" =~ ^[0-9]+$ ]] || [ "${pictures:-0}" -le 2 ]; then
        forward=4 back=5
        read -r pictures seconds sent < <(count_pictures "$program" wheel_turns 4 $forward)
      fi
      if wants wheel4; then
        record "$program $round wheel4 $(rate "$pictures" "$seconds") $pictures pictures in ${seconds}s, 299 turns sent in ${sent}s"
        record "$program $round wheel4_shown $(shown "$pictures") of 299 turns shown"
      fi
    fi
    if wants wheel1; then
      wait_idle "$pid"
      read -r pictures seconds sent < <(count_pictures "$program" wheel_turns 1 $back)
      record "$program $round wheel1 $(rate "$pictures" "$seconds") $pictures pictures in ${seconds}s, 299 turns sent in ${sent}s"
      record "$program $round wheel1_shown $(shown "$pictures") of 299 turns shown"
    fi
  }
  # A left drag at the picture's middle: $1 moves of one pixel down, then $2 up, then $3 down,
  # $4 s apart, in one xdotool call.
  drag_moves() {
    local moves=(mousemove "${centre_x[vistrel]}" "${centre_y[vistrel]}" mousedown 1) i
    for ((i = 0; i < $1; i++)); do moves+=(mousemove_relative -- 0 1 sleep "$4"); done
    for ((i = 0; i < $2; i++)); do moves+=(mousemove_relative -- 0 -1 sleep "$4"); done
    for ((i = 0; i < $3; i++)); do moves+=(mousemove_relative -- 0 1 sleep "$4"); done
    moves+=(mouseup 1)
    xdotool "${moves[@]}"
  }
  stack_menu() {  # right click on the picture, then the stack menu's item $1
    xdotool mousemove "${centre_x[vistrel]}" "${centre_y[vistrel]}" click 3
    sleep 1
    choose_menu_item "$log" stack "$1"
    sleep 0.5
  }

  # The overlay's plane titles, on the first line of the picture's top right corner: a click
  # shows that plane.
  declare -A title_x=([CORONAL]=1444 [OBLIQUE]=1570)
  title_y=130
  show_plane() {
    xdotool mousemove "${title_x[$1]}" $title_y click 1
    sleep 1
    wait_idle $pid
  }
  # The slab thicker by $1 mm, a multiple of 5 (the thickness drag: 0.5 mm a pixel, up thickens).
  thicken() {
    stack_menu "MPR Thickness"
    drag_by "${centre_x[vistrel]}" "${centre_y[vistrel]}" 0 $(($1 < 0 ? 10 : -10)) $((${1#-} / 5))
    sleep 1
    wait_idle $pid
  }
  # The plane tilted about its columns by a triangulation drag of $1 pixels across (0.25 degrees a
  # pixel, a multiple of 10; less than 0 to the left).
  tilt_across() {
    stack_menu "MPR Triangulation"
    drag_by "${centre_x[vistrel]}" "${centre_y[vistrel]}" $(($1 < 0 ? -10 : 10)) 0 $((${1#-} / 10))
    sleep 1
    wait_idle $pid
  }
  # One reconstruction drag of figure $1 (the position tool: 400 one-pixel moves $2 s apart);
  # first the overlay's dump must show plane $3 and slab $4, else the figure is "none".
  drag_figure() {
    local figure=$1 delay=$2 plane=$3 slab=$4 shown pictures seconds sent
    shown=$(sed -n 's/^BL: Slab: //p' "$dump" 2>/dev/null | head -n 1)
    if ! grep -q "^TR: .*\[$plane\]" "$dump" 2>/dev/null || [[ "$shown" != "$slab"* ]]; then
      record "vistrel $round $figure none: the overlay shows '$(sed -n 's/^TR: //p' "$dump" | head -n 1)', slab '${shown:-?}', not $plane $slab"
      return
    fi
    stack_menu "MPR Position"
    local before
    before=$(load)
    read -r pictures seconds sent < <(count_pictures vistrel drag_moves 100 200 100 "$delay")
    if [ "${pictures:-none}" = none ]; then
      record "vistrel $round $figure none: the screen counter gave no count; load $before to $(load)"
      return
    fi
    record "vistrel $round $figure $(rate "$pictures" "$seconds") $pictures pictures in ${seconds}s, 400 moves in ${sent}s; $plane, slab $shown; load $before to $(load)"
    import -window root "$work/vistrel_$figure.png"
  }
  # The reconstruction figures $1_*, moves $2 s apart: the coronal plane and the oblique one,
  # the coronal plane with a 10 mm and a 30 mm MIP slab, the oblique plane with the 30 mm slab,
  # and with it that plane tilted about its columns too (TWICE: the oblique plane's title, then
  # the triangulation drag; the overlay names it OBLIQUE); in this order in odd rounds and the other way round in even ones, so that a load that
  # rises or falls through a round weighs on the planes and the slabs alike; back to the
  # coronal plane alone at the end. The projection is already MIP.
  mpr_drags() {
    local prefix=$1 delay=$2 figures entry figure plane mm slab thickness=0 at="" shown i
    figures=("plane CORONAL 0" "oblique OBLIQUE 0" "mip10 CORONAL 10" "mip30 CORONAL 30" "oblique_mip30 OBLIQUE 30"
      "twice_mip30 TWICE 30")
    if ((round % 2 == 0)); then
      for ((i = 0; i < ${#figures[@]} / 2; i++)); do
        entry=${figures[i]} figures[i]=${figures[${#figures[@]} - 1 - i]} figures[${#figures[@]} - 1 - i]=$entry
      done
    fi
    for entry in "${figures[@]}"; do
      read -r figure plane mm <<<"$entry"
      # The thickness is set on the coronal plane, as a user sets it.
      if [ "$mm" != "$thickness" ]; then
        [ "$at" = CORONAL ] || show_plane CORONAL
        at=CORONAL
        thicken $((mm - thickness))
        thickness=$mm
      fi
      if [ "$plane" = TWICE ]; then
        show_plane OBLIQUE
        tilt_across -60
      elif [ "$at" != "$plane" ]; then
        show_plane "$plane"
      fi
      at=$plane
      shown=$plane
      [ "$plane" != TWICE ] || shown=OBLIQUE
      if [ "$mm" = 0 ]; then slab="0.0 mm"; else slab="$mm.0 mm MIP"; fi
      drag_figure "${prefix}_$figure" "$delay" "$shown" "$slab"
    done
    [ "$at" = CORONAL ] || show_plane CORONAL
    [ "$thickness" = 0 ] || thicken $((-thickness))
  }

  run_vistrel() {
    log=$work/vistrel.log
    local start clicked about pid
    cd "$set_dir"
    watch_first vistrel
    start=$(now_ms)
    # The engine's overlay texts, written at each picture (a few microseconds on a tmpfs): the
    # reconstruction figures check the slab they measure.
    local dump=
    { wants mpr || wants mpr1; } && dump=$dumps/overlay.txt
    PIXTRANE_OVERLAY_DUMP=$dump QT_QPA_PLATFORM=xcb VISTREL_REPORT_WINDOW=1 ./Vistrel.exe >"$log" 2>"$work/vistrel.err" &
    pid=$!
    about=$(find_window "About Vistrel" "" $pid)
    [ -n "$about" ] || { echo "vistrel: no start-up question"; stop_program $pid; return 1; }
    clicked=$(now_ms)
    click_button AboutOk "$log" || { echo "vistrel: the start-up question reported no Ok"; stop_program $pid; return 1; }
    # The first stack: shown by the program itself, or its first tile clicked at once.
    local tile_click
    tile_click=$(open_first_stack "$log" $pid)
    [ -z "$tile_click" ] || clicked=$tile_click
    wait_for_line " ready: " "$log" $pid || true
    first_picture "$start" vistrel
    if wants first; then
      record "vistrel $round first $first ms; from the last click $(($(lit_at) - clicked)) ms; engine ready at $(sed -n 's/.* ready: .*t=//p' "$log" | head -n 1) ms (program clock)"
      # The same without the time the start-up question stood on the screen until the click
      # answered it (the program's own clock: "start: question shown/answered; t=").
      local shown answered
      shown=$(sed -n 's/^start: question shown; t=//p' "$log" | head -n 1)
      answered=$(sed -n 's/^start: question answered; t=//p' "$log" | head -n 1)
      if [ "$first" != none ] && [ -n "$shown" ] && [ -n "$answered" ]; then
        record "vistrel $round first_answered $((first - (answered - shown))) ms; the question stood $((answered - shown)) ms"
      fi
    fi
    wait_idle $pid
    wheel_figures vistrel $pid
    if wants memory; then record "vistrel $round memory $(peak_memory $pid)"; fi
    if wants mpr || wants mpr1; then
      wait_idle $pid
      click_button 3D "$log" || { echo "vistrel: no 3D button"; stop_program $pid; return 1; }
      sleep 3
      wait_idle $pid
      stack_menu "MIP"
      wants mpr && mpr_drags mpr 0.004
      wants mpr1 && mpr_drags mpr1 0.001
      record "vistrel $round memory_mpr $(peak_memory $pid)"
    fi
    stop_program $pid
  }

  # aeskulap started with the DICOMDIR on its command line (`aeskulap --dicomdir`, its fastest
  # way: the study list shows at once), then the study double-clicked.
  run_aeskulap() {
    local start pid win
    cd "$work"
    watch_first aeskulap
    start=$(now_ms)
    aeskulap --dicomdir "$set_dir/DICOMDIR" >"$work/aeskulap.log" 2>&1 &
    pid=$!
    win=$(find_window '^Aeskulap' 60 $pid)
    [ -n "$win" ] || { echo "aeskulap: no window"; stop_program $pid; kill $lit_pid; return 1; }
    xdotool windowmove "$win" 0 0 windowsize "$win" 1600 1000 windowfocus "$win"
    aeskulap_open_study aeskulap "$start" "$pid" "$win"
  }

  # aeskulap started bare, the DICOMDIR opened through its menus as a user without a command
  # line opens it: File, DicomDir, the path typed into the file chooser, the study double-clicked.
  run_aeskulap_menus() {
    local start pid win
    cd "$work"
    watch_first aeskulap_menus
    start=$(now_ms)
    aeskulap >"$work/aeskulap.log" 2>&1 &
    pid=$!
    win=$(find_window '^Aeskulap' 60 $pid)
    [ -n "$win" ] || { echo "aeskulap: no window"; stop_program $pid; kill $lit_pid; return 1; }
    xdotool windowmove "$win" 0 0 windowsize "$win" 1600 1000 windowfocus "$win"
    # File, DicomDir, the DICOMDIR's path typed into the file chooser.
    xdotool key alt+f key d
    local chooser
    chooser=$(find_window '^Open DICOMDIR$' 30 $pid)
    [ -n "$chooser" ] || { echo "aeskulap: no DICOMDIR chooser"; stop_program $pid; kill $lit_pid; return 1; }
    # Without a window manager the keys go to the window given the focus. A "/" opens the
    # chooser's location field (the key itself is lost), then the whole path is typed in it.
    # (The chooser takes it once it is drawn; a click on its empty file list makes sure.)
    sleep 0.5
    xdotool windowfocus --sync "$chooser" mousemove 400 300 click 1
    sleep 0.3
    xdotool type /
    sleep 0.5
    xdotool key ctrl+a type --delay 2 "$set_dir/DICOMDIR"
    [ -z "${BENCH_DEBUG:-}" ] || import -window root "$work/aeskulap_chooser.png"
    xdotool key Return
    aeskulap_open_study aeskulap_menus "$start" "$pid" "$win"
  }

  # The study in aeskulap's study list (its row's text, dark on white) double-clicked, then the
  # figures of program name $1 (started at $2 ms, PID $3, window $4). A double click that came
  # too early for the list (the list still shows and the program has not started reading) is
  # repeated.
  aeskulap_open_study() {
    local name=$1 start=$2 pid=$3 win=$4 opened
    row_mean() {
      import -window root -crop 400x16+40+174 +repage -colorspace gray -format '%[fx:mean]' info: 2>/dev/null || echo 1
    }
    local _ clicks=0
    for _ in $(seq 1 300); do
      awk -v m="$(row_mean)" 'BEGIN { exit !(m < 0.97) }' && break
      sleep 0.1
    done
    # The row selected first (a double click as the list's first input is not taken).
    xdotool windowfocus "$win" mousemove 100 182 click 1
    sleep 0.5
    local ticks
    for _ in 1 2 3; do
      clicks=$((clicks + 1))
      opened=$(now_ms)
      ticks=$(cpu_ticks $pid)
      xdotool mousemove 100 182 click --repeat 2 --delay 80 1
      for _ in $(seq 1 100); do
        awk -v m="$(row_mean)" 'BEGIN { exit !(m < 0.5) }' && break 2
        # Reading the study's images (more than a second of processor time) is an answer too.
        [ $(($(cpu_ticks $pid) - ticks)) -gt 100 ] && break 2
        sleep 0.2
      done
    done
    first_picture "$start" "$name"
    if wants first; then
      record "$name $round first $first ms; from the (last of $clicks) double click on the study $(($(lit_at) - opened)) ms"
    fi
    wait_idle $pid
    # (On the 5,000-image set its grid's cell is too small to count pictures in.)
    [ "$set" = ct5000 ] || wheel_figures "$name" $pid
    if wants memory; then record "$name $round memory $(peak_memory $pid)"; fi
    stop_program $pid
  }

  # ImageJ (what the imagej command runs) with the series' folder opened from the command line
  # as File > Import > Image Sequence opens it, zoomed as the others show it (170 %): $1 the
  # program's name here, $2 the sequence options: "use" opens it as a virtual stack (each image
  # read when shown, ImageJ's fastest way to a first picture), without it the images are all
  # read first.
  imagej_sequence() {
    local name=$1 options=$2 start pid series
    cd "$work"
    series=$set_dir/BENCH1/ST1/SE1
    watch_first "$name"
    start=$(now_ms)
    java -mx4000m -cp /usr/share/java/ij.jar ij.ImageJ -ijpath "$work/imagej" -eval \
      "run(\"Image Sequence...\", \"open=$series $options\"); run(\"Set... \", \"zoom=170 x=256 y=256\");" \
      >"$work/imagej.log" 2>&1 &
    pid=$!
    first_picture "$start" "$name"
    if wants first; then record "$name $round first $first ms"; fi
    wait_idle $pid
    # Its image window, once the zoom is done, to the screen's corner where the wheel goes over
    # it (ImageJ may put it back while it still works on it: tried again).
    local win X=0 Y=0 _
    win=$(find_window '^SE1' 30 $pid)  # "SE1 (170%)" once zoomed
    for _ in 1 2 3 4 5; do
      [ -n "$win" ] || break
      xdotool windowmove "$win" 0 0
      sleep 0.5
      eval "$(xdotool getwindowgeometry --shell "$win")"
      [ "$X" = 0 ] && [ "$Y" = 0 ] && break
    done
    # The image's middle on the screen, wherever the window stayed.
    centre_x[$name]=$((X + 440)) centre_y[$name]=$((Y + 450))
    [ -z "${BENCH_DEBUG:-}" ] || import -window root "$work/${name}_placed.png"
    wheel_figures "$name" $pid
    if wants memory; then record "$name $round memory $(peak_memory $pid)"; fi
    stop_program $pid
  }
  run_imagej() { imagej_sequence imagej "sort use"; }
  run_imagej_whole() { imagej_sequence imagej_whole "sort"; }

  IFS=, read -r -a order <<<"$programs"
  for round in $(seq 1 "$rounds"); do
    for ((k = 0; k < ${#order[@]}; k++)); do
      program=${order[$(((k + round - 1) % ${#order[@]}))]}
      before=$(load)
      "run_$program" || echo "$program: run $round failed"
      record "$program $round load $before $(load)"
    done
  done
  exit 0
fi

# ---- Outside: arguments, the data, the program beside it, the summary ----
build=build/release rounds=3 programs=vistrel,aeskulap,aeskulap_menus,imagej,imagej_whole figures=first,wheel4,wheel1,memory,mpr set=ct300
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --programs) programs=$2; shift 2 ;;
    --figures) figures=$2; shift 2 ;;
    --set) set=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 0 ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -ge 1 ] && build=${positional[0]}
[ ${#positional[@]} -ge 2 ] && rounds=${positional[1]}
out=$(cd "$build/out" && pwd)
screen_require xdotool import
[[ ",$programs," != *",aeskulap"* ]] || command -v aeskulap >/dev/null || { echo "aeskulap is not installed (bench/peers_screen/README.md)"; exit 1; }
[[ ",$programs," != *",imagej"* ]] || [ -f /usr/share/java/ij.jar ] || { echo "imagej is not installed (bench/peers_screen/README.md)"; exit 1; }
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}
mkdir -p "$cache"
dicom_dump=$(find "$build" -name dicom_dump -type f -perm -u+x | head -n 1)
# One data set's rounds under Xvfb, then its medians.
run_set() {
  local set=$1 set_dir program_dir results png
  # Each data set is made once (one maker at a time: other benchmarks share the cache) in a
  # folder of its own and moved to its name when whole.
  exec 9>"$cache/.peers_screen.lock"
  flock 9
  case $set in
    ct300)
      set_dir=$cache/ct300set
      make_cached_set "$set_dir" "$dicom_dump" "writing 300 CT images of 512 x 512 and their DICOMDIR into $set_dir (once)" \
        /usr/bin/python3 bench/peers_screen/make_ct300.py {} ;;
    ct5000)
      set_dir=$cache/ct5000
      make_cached_set "$set_dir" "$dicom_dump" \
        "generating 5,000 CT images of 512 x 512 and their DICOMDIR in $set_dir (once, minutes)" \
        /usr/bin/python3 tests/tools/make_viewer_fileset.py {} --bench ;;
    *) echo "unknown set $set (ct300 or ct5000)"; exit 2 ;;
  esac
  flock -u 9
  # The program with its shipped settings beside the file set, as a stand-alone start runs it:
  # in a folder of this benchmark's own, where the set's DICOMDIR and images are hard links
  # (the program refuses symbolic ones), so that what the program writes beside itself, or
  # writes anew in place of a file, stays out of the shared set.
  program_dir=$results_dir/program-$set
  rm -rf "$program_dir"
  mkdir -p "$program_dir"
  cp -al "$set_dir/DICOMDIR" "$set_dir/BENCH1" "$program_dir/"
  copy_vistrel "$out" "$program_dir" Vistrel.ini VOIPresets.ini PaletteColorPresets.ini InfoScreen.ini HangingProtocol.xml
  work=$(mktemp -d)
  dumps=$(mktemp -d -p /dev/shm vistrel-bench.XXXXXX 2>/dev/null || mktemp -d)
  results=$results_dir/results-$set.txt
  : >"$results"
  echo "$(date -u '+%F %H:%M UTC'); $build; $rounds rounds of $programs; figures $figures; set $set_dir"
  screen_run 1600x1000x24 bash "$0" --inside "$out" "$program_dir" "$rounds" "$programs" "$figures" "$results" "$work" "$set" "$dumps"
  # The screenshots of the first set keep their plain names; those of another set its name first.
  for png in "$work"/*.png; do
    [ -f "$png" ] || continue
    if [ "$set" = "$first_set" ]; then cp "$png" "$results_dir/"; else cp "$png" "$results_dir/${set}_$(basename "$png")"; fi
  done
  rm -rf "$work" "$dumps"
  cat "$results" >>"$results_dir/results.txt"
  echo "medians of set $set:"
  summarize "$results"
}

summarize() {
  /usr/bin/python3 - "$1" <<'PY'
import collections, statistics, sys
runs = collections.defaultdict(list)
loads = collections.defaultdict(list)
figure_loads = collections.defaultdict(list)  # a figure's own "load A to B"
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 4:
        continue
    program, figure = f[0], f[2]
    if "load" in f[4:]:
        at = f.index("load", 4)
        try:
            figure_loads[(program, figure)] += [float(f[at + 1]), float(f[at + 3])]
        except (IndexError, ValueError):
            pass
    if figure == "load":
        loads[program] += [float(f[3]), float(f[4])]
        continue
    try:
        value = float(f[3])
    except ValueError:  # "none": no picture came
        continue
    runs[(program, figure)].append(value)
units = {"first": "ms", "first_answered": "ms", "wheel4": "pictures/s", "wheel1": "pictures/s", "memory": "MiB",
         "wheel4_shown": "of 299 turns", "wheel1_shown": "of 299 turns",
         "mpr_plane": "pictures/s", "mpr_mip10": "pictures/s", "mpr_mip30": "pictures/s", "memory_mpr": "MiB"}
print("\nmedians (runs)")
for (program, figure), values in sorted(runs.items()):
    unit = "pictures/s" if figure.startswith("mpr") and not figure.startswith("memory") else units.get(figure, "")
    load = figure_loads.get((program, figure))
    print(f"  {program:9} {figure:20} {statistics.median(values):9.1f} {unit}"
          f"  ({', '.join(f'{v:g}' for v in values)})"
          + (f"  load average {min(load):.1f} to {max(load):.1f}" if load else ""))
for program, values in sorted(loads.items()):
    print(f"  {program:9} load average {min(values):.1f} to {max(values):.1f}")
# Each reconstruction figure over its drag's plane (coronal), and the oblique slabs (the oblique
# plane's and the one tilted about both axes) over the oblique plane, moves 4 ms (mpr) and 1 ms
# (mpr1) apart.
for prefix in ("mpr", "mpr1"):
    def median(figure):
        values = runs.get(("vistrel", f"{prefix}_{figure}"))
        return statistics.median(values) if values else None
    plane, oblique = median("plane"), median("oblique")
    for figure in ("oblique", "mip10", "mip30", "oblique_mip30", "twice_mip30"):
        value = median(figure)
        if value is not None and plane:
            print(f"  vistrel   {prefix}_{figure} / {prefix}_plane {value / plane:6.2f} (medians)")
    for figure in ("oblique_mip30", "twice_mip30"):
        if median(figure) is not None and oblique:
            print(f"  vistrel   {prefix}_{figure} / {prefix}_oblique {median(figure) / oblique:6.2f} (medians)")
print("\nratios vistrel / peer (medians; below 1 is faster or smaller for first and memory,"
      " above 1 is more pictures a second)")
for (program, figure), values in sorted(runs.items()):
    if program == "vistrel" or ("vistrel", figure) not in runs:
        continue
    ours = statistics.median(runs[("vistrel", figure)])
    theirs = statistics.median(values)
    print(f"  {figure:14} vistrel / {program:9} {ours / theirs if theirs else float('nan'):6.2f}")
PY
}

results_dir=$cache/peers_screen
mkdir -p "$results_dir"
: >"$results_dir/results.txt"
work="" dumps=""
trap 'rm -rf "$work" "$dumps"' EXIT
first_set=${set%%,*}
for one in ${set//,/ }; do run_set "$one"; done
echo "runs: $results_dir/results.txt (each set's also in results-<set>.txt)"
