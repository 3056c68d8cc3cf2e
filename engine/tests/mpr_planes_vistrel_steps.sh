# The plane steps of mpr_planes_vistrel.sh, sourced inside its Xvfb session once the first
# study's stack is shown (main_window_steps.sh's helpers loaded; $dump the engine's overlay
# dump). The engine's panel starts where the program reported the stack's picture (screen x y);
# the titles' places come from the dump's boxes.
stack=$(grep " ready: " "$log" | tail -n 1 | cut -d' ' -f2)
panel_origin=$(grep "^stack $stack picture: " "$log" | tail -n 1 | cut -d' ' -f4,5)
[ -n "$panel_origin" ] || fail "the stack's picture has no reported place" || exit 1
# Once the screen has settled after the step's own event.
planes_shot() { shot_settled "$shots/mpr_planes_$1.png"; echo "$shots/mpr_planes_$1.png"; }
# Waits until the dump's row of titles shows $1 in brackets.
wait_plane() {
  wait_until grep -q "^TR: .*\[$1\]" "$dump" 2>/dev/null && return 0
  fail "the overlay does not show [$1]: $(head -n 3 "$dump" 2>/dev/null)"
}
# The dump's checks of one plane: markers "L T R B", its position and slab lines present.
check_plane() {
  /usr/bin/python3 - "$dump" "$1" "$2" <<'PY'
import sys
dump, plane, markers = sys.argv[1], sys.argv[2], sys.argv[3]
lines = {}
for line in open(dump):
    key, _, text = line.rstrip("\n").partition(": ")
    lines.setdefault(key, []).append(text)
shown = " ".join(lines.get(k, ["?"])[0] or "?" for k in ("L", "T", "R", "B"))
problems = []
if shown != markers:
    problems.append("markers %s, not %s" % (shown, markers))
if not lines.get("TR", [""])[0].count("[%s]" % plane):
    problems.append("title row %r" % lines.get("TR"))
for corner, start in (("BL", "Loc: "), ("BL", "Slab: "), ("BR", "W: "), ("BR", "Zoom: ")):
    if not any(t.startswith(start) for t in lines.get(corner, [])):
        problems.append("no %s line in %s" % (start.strip(), corner))
if not lines.get("TL"):
    problems.append("no patient lines")
if problems:
    print("; ".join(problems))
    sys.exit(1)
print(plane, shown, [t for t in lines["BL"] if t.startswith(("Loc", "Slab"))])
PY
}
# Clicks the middle of a title of the row as the dump boxes it.
click_title() {
  local at
  at=$(/usr/bin/python3 - "$dump" "$1" $panel_origin <<'PY'
import sys
dump, title, ox, oy = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
row = next(l[4:].rstrip("\n") for l in open(dump) if l.startswith("TR: "))
for l in open(dump):
    if l.startswith("at TR ") and l.rstrip("\n").endswith(": " + row):
        x, y, w, h = (int(v.rstrip(":")) for v in l.split()[2:6])
        at = row.index(title)
        # Proportionally along the row: the title's middle within a few pixels.
        print(ox + x + round(w * (at + len(title) / 2) / len(row)), oy + y + h // 2)
        break
PY
)
  [ -n "$at" ] || fail "no title $1 in the dump" || return 1
  xdotool mousemove $at click 1
}

click_button 3D "$log" || fail "the program reported no button 3D" || exit 1
wait_plane CORONAL || exit 1
s=$(planes_shot coronal)
check_plane CORONAL "R H L F" || fail "coronal overlay ($s)" || exit 1
for step in "AXIAL axial R_A_L_P" "SAGITTAL sagittal A_H_P_F" "CORONAL back R_H_L_F"; do
  set -- $step
  click_title "$1" || exit 1
  wait_plane "$1" || exit 1
  s=$(planes_shot "$2")
  check_plane "$1" "${3//_/ }" || fail "$2 overlay ($s)" || exit 1
done
echo "plane steps passed"
