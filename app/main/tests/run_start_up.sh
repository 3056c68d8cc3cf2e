#!/usr/bin/env bash
# Starts a copy of Vistrel.exe (with its resources, the English module and the host's data-broker
# stand-in Fetchbay.dll over a host store, in a folder of its own) with the command lines of the
# cases and checks the mode it started in from its report lines: in stand-alone mode the main
# window asks its start-up question ("about: "), in a session it opens the host's file set,
# which the host serves only for its own session number (the store's, set to the case's), and
# shows the host's patient ("boxes complete"); a refused session shows an error box. Each case
# then ends the program and checks that no process of it is left. Last, under Xvfb, the start-up
# question of the program with its shipped settings must show the About picture and text
# (start_up_question.sh). $2: make_host_store.
set -euo pipefail
# shellcheck source=../../../tests/tools/screen.sh
source "$(dirname "$0")/../../../tests/tools/screen.sh"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
# Processes whose executable is this copy's program or its engine.
left_over() {
  pids_of_program "$work/Vistrel.exe"
  pids_of_program "$work/Pixtrane.exe"
}
cleanup() {
  for p in "${pids[@]}" $(left_over); do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
copy_vistrel "$out" "$work" Fetchbay.dll
"$2" "$work/host" 0 >/dev/null
export VISTREL_HOST_STORE="$work/host"
export QT_QPA_PLATFORM=offscreen VISTREL_REPORT_WINDOW=1
screen_lsan
failures=0

# The mode the program's report lines show: "stand-alone mode", "session N" (N the session the
# host served) or the error box it showed.
shown_mode() {
  if grep -q "^about: " "$1"; then echo "stand-alone mode"
  elif grep -q "boxes complete" "$1"; then echo "session $(sed -n 's/^Session=\([-0-9]*\).*/\1/p' "$work/host/host.ini")"
  else grep -m 1 "^message box: " "$1" || echo "nothing"; fi
}

# run_case <name> <expected mode: standalone or a session number> <show value or -> [arguments...]
run_case() {
  local name="$1" mode="$2" show="$3" expected="stand-alone mode"
  shift 3
  local log="$work/log"
  if [ "$mode" != standalone ]; then
    expected="session $mode"
    # The host serves this session only.
    sed -i "s/^Session=[-0-9]*/Session=$mode/" "$work/host/host.ini"
  fi
  # The background start truncates the log only once it runs: a log left by the case before
  # would otherwise be read as this one's.
  rm -f "$log"
  if [ "$show" = "-" ]; then
    "$work/Vistrel.exe" "$@" >"$log" 2>"$work/err" &
  else
    VISTREL_SHOW_WINDOW="$show" "$work/Vistrel.exe" "$@" >"$log" 2>"$work/err" &
  fi
  local pid=$!
  pids+=("$pid")
  wait_for_line "^about: \|boxes complete\|^message box: " "$log" "$pid" || true
  local rc=0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" || rc=$?; }
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The engine of a session's first stack ends with the program it belongs to.
  for p in $(pids_of_program "$work/Pixtrane.exe"); do kill -9 "$p" 2>/dev/null || true; done
  local shown
  shown=$(shown_mode "$log")
  if [ "$rc" != 0 ] || [ "$shown" != "$expected" ] || [ -n "$(left_over)" ]; then
    echo "FAIL $name: exit $rc, shows '$shown', expected '$expected'"
    cat "$work/err"
    failures=$((failures + 1))
  else
    echo "ok   $name: $shown"
  fi
}

run_case "no ini, no command line" standalone -
run_case "session number and more" 1234 - 1234 end
run_case "number alone" standalone - 1234
run_case "number, tab, more" standalone - $'1234\tend'
run_case "minus one" standalone - -1 more
run_case "minus five" -5 - -5 more
run_case "beyond 32 bits" standalone - 99999999999 more
run_case "no number" standalone - abc def
run_case "started hidden" standalone 0 1234 end
run_case "started shown" 1234 10 1234 end

# An ini with modules that cannot be loaded, bad numbers and placement: still a clean start.
# The pictures the English pages name come from the images module (a copy of the English one,
# as the shipped settings have it): pages naming pictures no module holds end the start.
cp "$work/Lingopack_English.dll" "$work/Images.dll"
cat >"$work/Vistrel.ini" <<'INI'
[MULTIMONITOR]
Monitor=7
Width=abc
[GUI]
TextDLL=Lingopack_English.dll
ImagesDLL=Images.dll
Sounds=/elsewhere/Sounds.dll
Broken=1
[CALIBRATION]
default=mm
mm=x
INI
cp "$work/Vistrel.ini" "$work/expected.ini"
run_case "ini with bad entries" 77 - 77 end
cmp -s "$work/Vistrel.ini" "$work/expected.ini" || { echo "FAIL: the ini changed"; failures=$((failures + 1)); }

# A module file that is not a module at all.
printf 'garbage' >"$work/Lingopack_Broken.dll"
printf '[GUI]\nTextDLL=Lingopack_Broken.dll\n' >"$work/Vistrel.ini"
run_case "broken module" standalone -

# The start-up question on a screen as a new user sees it: the program with the settings it
# ships, started from its own folder and from another one; each saved as a screenshot
# (screenshots/start_up_question.png, start_up_question_other_folder.png) and checked for the
# About picture and the body text.
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../../tests/tools/screen.sh"
if screen_available xdotool import convert compare; then
  screen_lsan
  shipped="$work/shipped"
  mkdir -p "$shipped" "$work/elsewhere" "$out/screenshots"
  copy_vistrel "$out" "$shipped" Vistrel.ini
  for start in "$shipped" "$work/elsewhere"; do
    shot="$out/screenshots/start_up_question.png"
    [ "$start" = "$shipped" ] || shot="$out/screenshots/start_up_question_other_folder.png"
    screen_run 1280x1024x24 bash "$here/start_up_question.sh" "$shipped" "$start" "$shot" || failures=$((failures + 1))
  done
else
  echo "no Xvfb, xdotool or ImageMagick: the start-up question on a screen not checked"
fi

exit "$failures"
