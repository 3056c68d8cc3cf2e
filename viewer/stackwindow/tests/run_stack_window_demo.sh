#!/usr/bin/env bash
# run_stack_window_demo.sh DEMO PNG [linked]
# Runs stack_window_demo under Xvfb on a generated CT stack: clicks the VOI button, turns the
# wheel three steps towards the user and drags across the work area with the real mouse
# (xdotool), and checks that the screenshot was written. With "linked", runs
# linked_stacks_demo on ten images: clicks the first frame's VOI button and drags across its
# work area; the demo saves the screenshot once the second, linked frame shows the same
# window. Without Xvfb it runs offscreen and the input is sent by nobody, so the demo reports
# what did not happen.
set -uo pipefail
demo="$1"
out="$2"
kind="${3:-single}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../../.."
source "$root/tests/tools/screen.sh"
drive() {
  files=$(ls "$1"/PID0001/ST1/SE1/IM* | sort)
  [ "$kind" = linked ] && files=$(echo "$files" | head -10)
  log="$out.log"
  "$demo" "$out" $files > "$log" 2>&1 &
  pid=$!
  if wait_for_line '^ready' "$log" $pid 400 && command -v xdotool >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ]; then
    read -r _ x y w h vx vy < <(grep '^ready' "$log")
    cx=$((x + w / 2))
    cy=$((y + h / 2))
    if [ "$kind" = linked ]; then
      xdotool mousemove "$vx" "$vy" click 1
      sleep 0.3
      xdotool mousemove $cx $cy
      sleep 0.2
      drag_by $cx $cy 10 6
    else
      # Each step once the demo has seen the one before: a click a busy machine delivered
      # before the window took it is given again (three times at most, 20 s apart).
      seen() { grep -q -- "$1" "$log"; }
      within() {  # seconds, command...: true once the command is, false after the seconds
        local end=$((SECONDS + $1))
        shift
        until "$@"; do
          [ "$SECONDS" -lt "$end" ] || return 1
          sleep 0.2
        done
      }
      for _ in 1 2 3; do
        xdotool mousemove "$vx" "$vy" click 1
        within 20 seen '^voi down' && break
      done
      xdotool mousemove $cx $cy
      sleep 0.2
      for _ in 1 2 3; do
        for _ in 1 2 3; do xdotool click 5; sleep 0.3; done
        within 20 seen '^stepped' && break
      done
      drag_by $cx $cy 8 4
    fi
  fi
  wait $pid
  rc=$?
  cat "$log"
  return $rc
}
# Inside the X server: run and drive the demo on the file set folder given fourth.
if [ "${5:-}" = "--inside" ]; then
  drive "$4"
  exit $?
fi
set -e
mkdir -p "$(dirname "$out")"
rm -f "$out"
set_dir=$(mktemp -d)
trap 'rm -rf "$set_dir"' EXIT
/usr/bin/python3 "$root/tests/tools/make_viewer_fileset.py" "$set_dir" >/dev/null
screen_lsan
if screen_available; then
  screen_run 1024x768x24 env QT_QPA_PLATFORM=xcb bash "$0" "$demo" "$out" "$kind" "$set_dir" --inside
else
  echo "Xvfb not available: rendering offscreen without input"
  QT_QPA_PLATFORM=offscreen bash "$0" "$demo" "$out" "$kind" "$set_dir" --inside || true
fi
test -s "$out"
