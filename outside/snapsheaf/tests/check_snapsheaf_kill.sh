#!/bin/bash
# check_snapsheaf_kill.sh SNAPSHEAF [RUNS]: Snapsheaf.exe exporting a series of 40 CT images
# into a folder that already holds the pictures of an earlier export, killed with SIGKILL RUNS
# times (default 4: each format killed once at random and once in a write call; the long sweep
# runs 40), as JPEG and BMP: odd runs at a random moment, even ones (under strace) on
# entering a random one of its write calls, where a picture's bytes go out. After every kill each
# picture is byte for byte either the earlier one or the one a complete export writes, and
# decodes whole, and the new ones are the first of the job (each picture takes its name in the
# job's order); the only other files are the job document and recorded temporaries. The next
# export into the folder (whose start removes them) then leaves every picture new and no
# temporary behind.
set -u
SNAPSHEAF="$1"
RUNS="${2:-4}"
HERE="$(cd "$(dirname "$0")" && pwd)"
ENGINE_TESTS="$HERE/../../../engine/tests"
PY=/usr/bin/python3
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The draws replay with the seed printed here (VISTREL_KILL_SEED).
seed="${VISTREL_KILL_SEED:-20261212}"
RANDOM=$seed
echo "kill seed $seed (replay with VISTREL_KILL_SEED=$seed)"
export QT_QPA_PLATFORM=offscreen

"$PY" -c "import sys; sys.path.insert(0, '$ENGINE_TESTS'); import make_stacks; \
make_stacks.write_ct('$WORK/images', 40, 256, 256)" || { echo "cannot generate the images"; exit 1; }

# The job documents the test uses, written once into $WORK/jobs (one Python start for them all):
# per format the earlier export's (quality 40 without the overlay), and the complete export's
# (quality 95 with the overlay) into the folders new-FORMAT, count and run.
mkdir -p "$WORK/jobs"
"$PY" - "$WORK/images" "$WORK" <<'PY' || { echo "cannot write the job documents"; exit 1; }
import os, sys
images, work = sys.argv[1:3]
def document(folder, fmt, quality, overlay):
    frames = "".join('\t\t\t\t\t\t\t\t\t\t<Frame file_id="%s" index="0"/>\n' % os.path.join(images, "ct%03d.dcm" % k)
                     for k in range(40))
    text = ('<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n<!DOCTYPE job_instruction>\n'
            '<job_instruction signature="vistrel_bmp_jpej_export" version="1">\n'
            '\t<Session id="-1"/>\n\t<Location path="%s"/>\n'
            '\t<Image paint="COLOR" format="%s" quality="%s" view_info="%s"/>\n'
            '\t<PatientEntries>\n\t\t<Patient name="KILL^TEST" id="1" sex="O">\n\t\t\t<StudyEntries>\n'
            '\t\t\t\t<Study accession_number="" id="1" modalities="CT" date="" time="">\n'
            '\t\t\t\t\t<SeriesEntries>\n\t\t\t\t\t\t<Series uid="1.2.3" number="7" date="" time="">\n'
            '\t\t\t\t\t\t\t<StackEntries>\n\t\t\t\t\t\t\t\t<Stack guid="g" rows="" columns="">\n'
            '\t\t\t\t\t\t\t\t\t<FrameEntries>\n%s\t\t\t\t\t\t\t\t\t</FrameEntries>\n'
            '\t\t\t\t\t\t\t\t</Stack>\n\t\t\t\t\t\t\t</StackEntries>\n\t\t\t\t\t\t</Series>\n'
            '\t\t\t\t\t</SeriesEntries>\n\t\t\t\t</Study>\n\t\t\t</StudyEntries>\n\t\t</Patient>\n'
            '\t</PatientEntries>\n</job_instruction>\n') % (folder, fmt, quality, overlay, frames)
    name = "%s-%s-%s-%s.xml" % (os.path.basename(folder), fmt, quality, overlay)
    with open(os.path.join(work, "jobs", name), "w") as f:
        f.write(text)
for fmt in ("JPEG", "BMP"):
    document(os.path.join(work, "old-" + fmt), fmt, "40", "False")
    for folder in ("new-" + fmt, "count", "run"):
        document(os.path.join(work, folder), fmt, "95", "True")
PY
# job FOLDER FORMAT QUALITY OVERLAY: the job document of the series into FOLDER.
job() {
  cp "$WORK/jobs/$(basename "$1")-$2-$3-$4.xml" "$1/JobDocument.xml"
}

now() { echo $(($(date +%s%N) / 1000)); }  # microseconds
pause() { sleep "$(printf '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000)))"; }

# traced DOCUMENT INJECT: Snapsheaf.exe under strace, its write calls logged to $WORK/trace
# (each line led by the process id); INJECT is empty or a strace fault injection. The leak check
# cannot run under ptrace.
traced() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$WORK/trace" \
    -e trace=write,writev,pwrite64 $2 "$SNAPSHEAF" "$1" > /dev/null
}

# For each format: the earlier pictures (quality 40 without the overlay) and the ones a complete
# export writes over them (quality 95 with the overlay), and how long that export takes.
declare -A took
for fmt in JPEG BMP; do
  mkdir -p "$WORK/old-$fmt"
  job "$WORK/old-$fmt" "$fmt" 40 False
  "$SNAPSHEAF" "$WORK/old-$fmt/JobDocument.xml" 2> "$WORK/log" || { echo "FAIL: the earlier export"; cat "$WORK/log"; exit 1; }
  rm "$WORK/old-$fmt/JobDocument.xml"
  cp -r "$WORK/old-$fmt" "$WORK/new-$fmt"
  job "$WORK/new-$fmt" "$fmt" 95 True
  start=$(now)
  "$SNAPSHEAF" "$WORK/new-$fmt/JobDocument.xml" 2> "$WORK/log" || { echo "FAIL: the complete export"; cat "$WORK/log"; exit 1; }
  took[$fmt]=$(($(now) - start))
  echo "a complete $fmt export of 40 pictures takes $((took[$fmt] / 1000)) ms"
  # The write calls of a complete export, among which the even runs pick the one they die on.
  cp -r "$WORK/old-$fmt" "$WORK/count"
  job "$WORK/count" "$fmt" 95 True
  traced "$WORK/count/JobDocument.xml" "" 2> /dev/null
  grep -oE '^[0-9]+ +(write|writev|pwrite64)\(' "$WORK/trace" | sed -E 's/^[0-9]+ +//; s/\($//' > "$WORK/calls-$fmt"
  rm -rf "$WORK/count"
  echo "it makes $(wc -l < "$WORK/calls-$fmt") write calls"
  rm "$WORK/new-$fmt/JobDocument.xml"
done

# The checks of the run folders, in one Python process (PIL imported once, a coprocess): a request
# line "OLD NEW RUN PID" (tab-separated) is answered "0 old N new M temporaries T", or "1 " and the
# first fault.
cat > "$WORK/check.py" <<'PY'
import os, re, sys
from PIL import Image
temporary = re.compile(r"^\.(.+\.)?vtmp-[0-9a-f]{16}$")  # a recorded temporary
class Fault(Exception):
    pass
def check(old, new, run, pid):
    pictures = sorted(os.listdir(old))
    kept = fresh = 0
    earlier_kept = None  # the first picture still the earlier one
    for name in pictures:
        path = os.path.join(run, name)
        if not os.path.lexists(path):
            raise Fault(f"FAIL: {name} is missing")
        data = open(path, "rb").read()
        if data == open(os.path.join(old, name), "rb").read():
            kept += 1
            earlier_kept = earlier_kept or name
        elif data == open(os.path.join(new, name), "rb").read():
            fresh += 1
            # The pictures take their names in the job's order (their names sort so): a new one
            # after an earlier one that is not new means they did not.
            if earlier_kept:
                raise Fault(f"FAIL: {name} is new but {earlier_kept} before it is not")
        else:
            raise Fault(f"FAIL: {name} is neither the earlier picture nor the new one ({len(data)} bytes)")
        with Image.open(path) as image:
            image.load()  # the whole picture decodes
    temporaries = 0
    for name in sorted(set(os.listdir(run)) - set(pictures) - {"JobDocument.xml"}):
        if not temporary.match(name):
            raise Fault(f"FAIL: unexpected file {name}")
        temporaries += 1
    return f"old {kept} new {fresh} temporaries {temporaries}"
for line in sys.stdin:
    try:
        print("0 " + check(*line.rstrip("\n").split("\t")), flush=True)
    except Fault as fault:
        print(f"1 {fault}", flush=True)
    except Exception as error:  # noqa: BLE001 - a picture that does not decode, and any other fault
        print("1 FAIL: %s: %s" % (type(error).__name__, str(error).replace("\n", " ")), flush=True)
PY
coproc CHECKER { "$PY" "$WORK/check.py"; }
checker=$CHECKER_PID
from_checker=${CHECKER[0]}
to_checker=${CHECKER[1]}
# check OLD NEW RUN PID: sets result to "old N new M temporaries T", or to the first fault and
# returns 1.
check() {
  printf '%s\t%s\t%s\t%s\n' "$@" >&"$to_checker"
  local reply=""
  read -r -u "$from_checker" reply || { result="FAIL: the checker ended"; return 1; }
  result=${reply#? }
  [ "${reply:0:2}" = "0 " ]
}

failed=0
none=0; some=0; all=0; leftovers=0; cleaned=0
for ((run = 1; run <= RUNS; run++)); do
  fmt=$([ $(((run - 1) / 2 % 2)) = 0 ] && echo JPEG || echo BMP)
  rm -rf "$WORK/run"
  cp -r "$WORK/old-$fmt" "$WORK/run"
  job "$WORK/run" "$fmt" 95 True
  if ((run % 2)); then
    "$SNAPSHEAF" "$WORK/run/JobDocument.xml" > /dev/null 2>&1 &
    pid=$!
    delay=$((RANDOM * RANDOM % (took[$fmt] * 11 / 10 + 1)))
    moment="after $delay us"
    pause "$delay"
    kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
  else
    # A random one of the write calls, as the k-th call of its kind (strace counts per kind).
    call=$((RANDOM % $(wc -l < "$WORK/calls-$fmt") + 1))
    kind=$(sed -n "${call}p" "$WORK/calls-$fmt")
    k=$(head -n "$call" "$WORK/calls-$fmt" | grep -cx "$kind")
    moment="on write call $call ($kind number $k)"
    traced "$WORK/run/JobDocument.xml" "-e inject=$kind:signal=KILL:when=$k" 2> /dev/null
    pid=$(head -1 "$WORK/trace" | cut -d' ' -f1)
  fi
  check "$WORK/old-$fmt" "$WORK/new-$fmt" "$WORK/run" "$pid" ||
    { echo "run $run ($fmt, killed $moment): $result"; failed=1; continue; }
  killed=$result
  case $killed in
    "old "*" new 0 "*) none=$((none + 1)) ;;
    "old 0 new "*) all=$((all + 1)) ;;
    *) some=$((some + 1)) ;;
  esac
  [[ $killed == *"temporaries 0" ]] || leftovers=$((leftovers + 1))
  # The next export into the folder removes what the killed one left and writes every picture.
  "$SNAPSHEAF" "$WORK/run/JobDocument.xml" > /dev/null 2> "$WORK/log" || { echo "run $run: the export after the kill failed"; cat "$WORK/log"; failed=1; }
  check "$WORK/old-$fmt" "$WORK/new-$fmt" "$WORK/run" "$pid"
  status=$?
  again=$result
  [ "$status" = 0 ] || { echo "run $run, exported again: $again"; failed=1; continue; }
  if [[ $again != "old 0 new 40 temporaries 0" ]]; then echo "run $run, exported again: $again"; failed=1; fi
  [[ $killed == *"temporaries 0" ]] || cleaned=$((cleaned + 1))
done
echo "$RUNS kills: $none before any picture was replaced, $some part-way, $all after every picture;" \
  "$leftovers left a temporary, removed by the next export in $cleaned"
# The checker ends at the end of its input.
eval "exec $to_checker>&-"
wait "$checker"
exit $failed
