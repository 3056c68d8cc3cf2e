#!/bin/bash
# check_index_kill.sh DICOM_DUMP [RUNS]: dicom_dump --build (which gives every image its pixel-data
# index) killed with SIGKILL at a random moment, RUNS times (default 60), each on a fresh copy of a
# folder of 120 images. After every kill each image is byte for byte either as it was or as a
# complete build writes it: never missing, never half written; the only other files are the
# DICOMDIR and the writers' recorded temporaries. Every tenth killed folder is built again, which must
# leave every image in its indexed form. A fault is printed on the line of its run, with what the
# build wrote to stderr, and the first one again as the last line.
set -u
DUMP="$1"
RUNS="${2:-60}"
TOOLS="$(cd "$(dirname "$0")" && pwd)"
PY=/usr/bin/python3
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The builds' writers keep their journals here: the killed ones' stay out of the user's state
# folder, and the clean-up of no other program on the machine takes part in the test.
export XDG_STATE_HOME="$WORK/state"
# The draws replay with the seed printed here (VISTREL_KILL_SEED).
seed="${VISTREL_KILL_SEED:-20261212}"
RANDOM=$seed
echo "kill seed $seed (replay with VISTREL_KILL_SEED=$seed)"

"$PY" "$TOOLS/make_fileset_folder.py" "$WORK/orig" 2 2 3 10 --size 64 || { echo "cannot generate"; exit 1; }
now() { echo $(($(date +%s%N) / 1000)); }  # microseconds
# The temporaries of a build are watched through the file system's events (await_temporary.py, a
# coprocess) rather than looked for again and again, which took a core from the build it timed.
# watch FOLDER: starts the watcher of FOLDER and returns once it watches.
watch() {
  coproc WATCH { "$PY" "$TOOLS/await_temporary.py" "$1"; }
  watcher=$WATCH_PID
  # Its pipes, kept open beyond its end (bash closes the coprocess's own when it reaps it).
  exec {from_watcher}<&"${WATCH[0]}" {to_watcher}>&"${WATCH[1]}"
  local ready=""
  read -r -u "$from_watcher" ready
  [ "$ready" = ready ] || { echo "FAIL: the watcher of $1 did not start"; exit 1; }
}
# await_pass PID: returns once the build PID has made its first temporary (the pixel-data pass has
# begun) or ended.
await_pass() {
  echo "$1" >&"$to_watcher"
  local event
  read -r -u "$from_watcher" event
}
# watch_end: after the build's end, sets watched_pass to the microseconds from its first temporary
# to the end of its last one, and ends the watcher.
watch_end() {
  local line=""
  read -r -u "$from_watcher" line
  exec {from_watcher}<&- {to_watcher}>&-
  wait "$watcher"
  watched_pass=${line#pass-us }
}
# What a build wrote to stderr, on one line (its first 2000 bytes).
said() { [ -s "$1" ] && echo " (the build said: $(head -c 2000 "$1" | tr '\n' ' '))"; }
pause() { sleep "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))"; }

cp -r "$WORK/orig" "$WORK/ref"
watch "$WORK/ref"
start=$(now)
"$DUMP" --build "$WORK/ref" > /dev/null 2> "$WORK/ref.err" &
pid=$!
await_pass "$pid"
status=0
wait "$pid" || status=$?
took=$(($(now) - start))
# The pass ends when its last temporary has replaced its image (these timings only spread the
# kills: no result depends on them).
watch_end
pass=$watched_pass
[[ $pass =~ ^[0-9]+$ ]] || { echo "FAIL: the watcher of the complete build did not time its pass"; exit 1; }
[ "$status" = 0 ] || { echo "FAIL: the complete build failed$(said "$WORK/ref.err")"; exit 1; }
echo "a complete build takes $((took / 1000)) ms, its pixel-data pass $((pass / 1000)) ms"
# The killed builds are compared with this one: it must have given every image its index.
unindexed=$("$PY" - "$WORK/orig" "$WORK/ref" <<'PY'
import filecmp, os, sys
orig, ref = sys.argv[1:3]
names = [os.path.relpath(os.path.join(d, f), orig) for d, _, fs in os.walk(orig) for f in fs]
same = sorted(n for n in names if filecmp.cmp(os.path.join(orig, n), os.path.join(ref, n), shallow=False))
print(f"{len(same)} of {len(names)}, the first {same[0]}" if same else "")
PY
)
[ -z "$unindexed" ] || { echo "FAIL: the complete build left images without their index: $unindexed$(said "$WORK/ref.err")"; exit 1; }

# check FOLDER: prints "old N new M", or the first fault and exits 1.
check() {
  "$PY" - "$WORK/orig" "$WORK/ref" "$1" <<'PY'
import os, re, sys
orig, ref, run = sys.argv[1:4]
def files(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs}
def fail(fault):
    print(fault)
    sys.exit(1)
temporary = re.compile(r"^\.(.+\.)?vtmp-[0-9a-f]{16}$")
old = new = 0
for name in sorted(files(orig)):
    path = os.path.join(run, name)
    if not os.path.exists(path):
        fail(f"FAIL: {name} is missing")
    data = open(path, "rb").read()
    if data == open(os.path.join(orig, name), "rb").read():
        old += 1
    elif data == open(os.path.join(ref, name), "rb").read():
        new += 1
    else:
        fail(f"FAIL: {name} is neither the image nor its indexed form ({len(data)} bytes)")
for name in sorted(files(run) - files(orig)):
    if name != "DICOMDIR" and not temporary.match(os.path.basename(name)):
        fail(f"FAIL: unexpected file {name}")
print(f"old {old} new {new}")
PY
}

failed=0
first=""
# fault TEXT: prints a fault of a run and keeps the first.
fault() {
  echo "$1"
  [ -n "$first" ] || first="$1"
  failed=1
}
none=0; some=0; all=0
for ((run = 1; run <= RUNS; run++)); do
  rm -rf "$WORK/run"
  cp -r "$WORK/orig" "$WORK/run"
  ((run % 2)) || watch "$WORK/run"
  "$DUMP" --build "$WORK/run" > /dev/null 2> "$WORK/run.err" &
  pid=$!
  # Odd runs are killed at a random moment of the whole build, even ones at a random moment of
  # the pixel-data pass, where the images are replaced.
  if ((run % 2)); then
    delay=$((RANDOM * RANDOM % (took * 12 / 10 + 1)))
  else
    await_pass "$pid"
    delay=$((RANDOM * RANDOM % (pass + 1)))
  fi
  pause "$delay"
  kill -KILL "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  ((run % 2)) || watch_end
  result=$(check "$WORK/run") || { fault "run $run (killed after $delay us): $result$(said "$WORK/run.err")"; continue; }
  case $result in
    "old "*" new 0") none=$((none + 1)) ;;
    "old 0 new "*) all=$((all + 1)) ;;
    *) some=$((some + 1)) ;;
  esac
  if ((run % 10 == 0)); then
    "$DUMP" --build "$WORK/run" > /dev/null 2> "$WORK/again.err" ||
      fault "run $run: the build after the kill failed$(said "$WORK/again.err")"
    again=$(check "$WORK/run") || { fault "run $run, built again: $again$(said "$WORK/again.err")"; continue; }
    [[ $again == "old 0 new "* ]] || fault "run $run, built again, images left without their index: $again$(said "$WORK/again.err")"
  fi
done
echo "$RUNS kills: $none before any image was replaced, $some part-way, $all after every image"
[ -z "$first" ] || echo "first fault: $first"
exit $failed
