#!/bin/bash
# check_index_kill.sh DICOM_DUMP [RUNS]: dicom_dump --build (which gives every image its pixel-data
# index) killed with SIGKILL at a random moment, RUNS times (default 60), each on a fresh copy of a
# folder of 120 images. After every kill each image is byte for byte either as it was or as a
# complete build writes it: never missing, never half written; the only other files are the
# DICOMDIR and the writers' recorded temporaries. Every tenth killed folder is built again, which must
# leave every image in its indexed form.
set -u
DUMP="$1"
RUNS="${2:-60}"
TOOLS="$(cd "$(dirname "$0")" && pwd)"
PY=/usr/bin/python3
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The draws replay with the seed printed here (VISTREL_KILL_SEED).
seed="${VISTREL_KILL_SEED:-20261212}"
RANDOM=$seed
echo "kill seed $seed (replay with VISTREL_KILL_SEED=$seed)"

"$PY" "$TOOLS/make_fileset_folder.py" "$WORK/orig" 2 2 3 10 --size 64 || { echo "cannot generate"; exit 1; }
now() { echo $(($(date +%s%N) / 1000)); }  # microseconds
# Returns once the build has made its first temporary (the pixel-data pass has begun) or ended.
await_pass() {  # FOLDER PID
  while [ -z "$(find "$1" -name '.*.vtmp-*' -print -quit)" ] && kill -0 "$2" 2> /dev/null; do :; done
}
pause() { sleep "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))"; }

cp -r "$WORK/orig" "$WORK/ref"
start=$(now)
"$DUMP" --build "$WORK/ref" > /dev/null 2>&1 &
pid=$!
await_pass "$WORK/ref" "$pid"
pass=$(now)
# The pass ends when its last temporary has replaced its image.
while [ -n "$(find "$WORK/ref" -name '.*.vtmp-*' -print -quit)" ]; do :; done
pass=$(($(now) - pass))
wait "$pid" || { echo "FAIL: the complete build failed"; exit 1; }
took=$(($(now) - start))
echo "a complete build takes $((took / 1000)) ms, its pixel-data pass $((pass / 1000)) ms"

# check FOLDER: prints "old N new M" or the first fault, and exits 1 on a fault.
check() {
  "$PY" - "$WORK/orig" "$WORK/ref" "$1" <<'PY'
import os, re, sys
orig, ref, run = sys.argv[1:4]
def files(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs}
temporary = re.compile(r"^\.(.+\.)?vtmp-[0-9a-f]{16}$")
old = new = 0
for name in sorted(files(orig)):
    path = os.path.join(run, name)
    if not os.path.exists(path):
        sys.exit(f"FAIL: {name} is missing")
    data = open(path, "rb").read()
    if data == open(os.path.join(orig, name), "rb").read():
        old += 1
    elif data == open(os.path.join(ref, name), "rb").read():
        new += 1
    else:
        sys.exit(f"FAIL: {name} is neither the image nor its indexed form ({len(data)} bytes)")
for name in sorted(files(run) - files(orig)):
    if name != "DICOMDIR" and not temporary.match(os.path.basename(name)):
        sys.exit(f"FAIL: unexpected file {name}")
print(f"old {old} new {new}")
PY
}

failed=0
none=0; some=0; all=0
for ((run = 1; run <= RUNS; run++)); do
  rm -rf "$WORK/run"
  cp -r "$WORK/orig" "$WORK/run"
  "$DUMP" --build "$WORK/run" > /dev/null 2>&1 &
  pid=$!
  # Odd runs are killed at a random moment of the whole build, even ones at a random moment of
  # the pixel-data pass, where the images are replaced.
  if ((run % 2)); then
    delay=$((RANDOM * RANDOM % (took * 12 / 10 + 1)))
  else
    await_pass "$WORK/run" "$pid"
    delay=$((RANDOM * RANDOM % (pass + 1)))
  fi
  pause "$delay"
  kill -KILL "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  result=$(check "$WORK/run") || { echo "run $run (killed after $delay us): $result"; failed=1; continue; }
  case $result in
    "old "*" new 0") none=$((none + 1)) ;;
    "old 0 new "*) all=$((all + 1)) ;;
    *) some=$((some + 1)) ;;
  esac
  if ((run % 10 == 0)); then
    "$DUMP" --build "$WORK/run" > /dev/null 2>&1 || { echo "run $run: the build after the kill failed"; failed=1; }
    again=$(check "$WORK/run") || { echo "run $run, built again: $again"; failed=1; continue; }
    [[ $again == "old 0 new "* ]] || { echo "run $run, built again: $again"; failed=1; }
  fi
done
echo "$RUNS kills: $none before any image was replaced, $some part-way, $all after every image"
exit $failed
