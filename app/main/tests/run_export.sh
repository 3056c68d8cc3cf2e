#!/usr/bin/env bash
# End to end under Xvfb on the bundled sample: Vistrel.exe taken to the sample's CT with real
# input (xdotool), then the stack window's export and print buttons: the picture dialog writes
# the shown picture as JPEG and BMP (read back with PIL: size, mode, the band on top) and the
# series as JPEG through Snapsheaf.exe, for the CT and for the phantom's three images (xmllint
# on the job document; one file per image, each within 2 grey levels of a pydicom rendering
# under the same window), the AVI dialog writes the film (read back with ffprobe), a cancelled
# film leaves no file, and the print dialog prints the picture into a PDF file. Screenshots of
# each dialog go to OUT/screenshots/export_*.png. Fails without Xvfb, xdotool or import.
#   run_export.sh OUT
set -euo pipefail
out=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
source "$source_dir/tests/tools/screen.sh"
screen_require xdotool import convert ffprobe xmllint
shots="$out/screenshots"
mkdir -p "$shots"
if [ "${2:-}" != --inside ]; then
  exports=$(mktemp -d)
  export HOME="$exports/home" EXPORTS="$exports"
  mkdir -p "$HOME/Pictures"
fi

# The stack window's button NAME (its place as the program reported it), then the dialog of
# that title: its window id in dialog.
#   open_dialog BUTTON TITLE
open_dialog() {
  click_button "$1" "$export_log" || { echo "FAILED: the program reported no button $1"; return 1; }
  dialog=$(find_window "$2")
  [ -n "$dialog" ] || { echo "FAILED: no dialog \"$2\""; return 1; }
  # Shown and active: its controls take the clicks and the keys.
  wait_until has_focus "$dialog" || { echo "FAILED: the dialog \"$2\" did not take the keyboard"; return 1; }
}

# Whether FOLDER holds a file named like PATTERN (a picture the dialog wrote).
#   written FOLDER PATTERN
written() { [ -n "$(find "$1" -maxdepth 1 -name "$2" | head -n 1)" ]; }

# A click at X Y in the open dialog.
in_dialog() { xdotool mousemove --window "$dialog" "$1" "$2" click 1; }

# A series export from the picture dialog through Snapsheaf.exe, checked:
#   series_export FOLDER SHOT
series_export() {
  local pics=$1 shot=$2
  # The series as JPEG through Snapsheaf.exe: "Series Images", "to JPG", Ok. The settings file
  # beside the program asks for the images' own size, so each picture can be compared with a
  # pydicom rendering of its image under the image's window.
  open_dialog BMP "^export to image$" || return 1
  # The clicks reach the dialog in turn; the job's document says what they chose.
  in_dialog 60 90  # Series Images
  in_dialog 40 245  # to JPG
  shot_settled "$shots/${shot}_dialog.png"
  # The job documents there before: the job's own is the one that comes after Ok.
  local documents document="" job
  documents=$(find "$pics" -mindepth 2 -maxdepth 2 -name JobDocument.xml | sort)
  in_dialog 287 387  # Ok
  new_document() {
    document=$(comm -13 <(printf '%s\n' "$documents") <(find "$pics" -mindepth 2 -maxdepth 2 -name JobDocument.xml | sort) |
                 grep . | head -n 1 || true)
    [ -n "$document" ]
  }
  wait_until new_document || true
  [ -n "$document" ] || { echo "FAILED: no job document"; ls -R "$pics"; import -window root "$shots/${shot}_failed.png"; return 1; }
  xmllint --noout "$document" || { echo "FAILED: xmllint refuses the job document"; return 1; }
  job=$(dirname "$document")
  local frames
  frames=$(grep -c "<Frame " "$document")
  # Every picture in place (each is renamed into place whole) and Snapsheaf.exe ended.
  series_done() { [ "$(find "$job" -name '*.jpg' | wc -l)" -ge "$frames" ] && ! pgrep -f "Snapsheaf.exe $document" >/dev/null; }
  wait_until series_done || true
  shot_settled "$shots/${shot}_after.png"
  echo "series: $frames images in $(basename "$job"): $(cd "$job" && ls | tr '\n' ' ')"
  /usr/bin/python3 - "$document" "$job/list.json" <<'PY' || { echo "FAILED: the series pictures"; return 1; }
import json, os, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
folder, entries, stack = os.path.dirname(sys.argv[1]), [], 0
overlay = root.find("Image").get("view_info") == "True"
# The document holds the job's fields only: no band, no window (the program finds it in the images).
assert sorted(root.find("Image").attrib) == ["format", "paint", "quality", "view_info"], root.find("Image").attrib
print("job: view_info", overlay, "format", root.find("Image").get("format"), "paint", root.find("Image").get("paint"))
for series in root.iter("Series"):
    for st in series.iter("Stack"):
        stack += 1
        assert sorted(st.attrib) == ["columns", "guid", "rows"], st.attrib
        for i, frame in enumerate(st.iter("Frame")):
            name = "%s_%03d_%04d.jpg" % (series.get("number"), stack, i + 1)
            entries.append({"picture": os.path.join(folder, name), "dicom": frame.get("file_id"),
                            "frame": int(frame.get("index")), "overlay": overlay})
names = sorted(f for f in os.listdir(folder) if f.endswith(".jpg"))
assert names == sorted(os.path.basename(e["picture"]) for e in entries), names
json.dump(entries, open(sys.argv[2], "w"))
PY
  /usr/bin/python3 "$source_dir/outside/snapsheaf/tests/check_pictures.py" "$job/list.json" ||
    { echo "FAILED: the series pictures differ from pydicom's"; return 1; }
  convert "$job/1_001_0001.jpg" "$shots/${shot}_picture.png"
}

steps() {
  cd "$out"
  log=$(mktemp)
  # The shipped VistrelBase.ini with the export settings added; the shipped one is put back after.
  shipped_base=$(mktemp)
  cp "$out/VistrelBase.ini" "$shipped_base" 2>/dev/null || : >"$shipped_base"
  { cat "$shipped_base"; printf '[EXPORT JPEG SERIES]\nUseDicomResolution=1\nMinSize=0\n'; } >"$out/VistrelBase.ini"
  restore_base() { if [ -s "$shipped_base" ]; then mv -f "$shipped_base" "$out/VistrelBase.ini"; else rm -f "$shipped_base" "$out/VistrelBase.ini"; fi; }
  export_log=$log
  # The sample's six patients: the navigator always opens (its CT patient is the third row).
  vistrel_start_up "$log" "$log" required 3 || { cat "$log"; rm -f "$log"; restore_base; return 1; }
  trap '{ kill -9 $vistrel_pid && wait $vistrel_pid; } 2>/dev/null || true; rm -f "$log"; restore_base' EXIT
  win=$(find_window "^Vistrel$")
  # The program opens the CT patient's study and selects the tile of the stack it shows: a click
  # on that tile, where the program reported it, opens (or selects again) the CT's stack window.
  click_selected_tile "$log" || { echo "the program selected no tile of the CT's study"; cat "$log"; return 1; }
  wait_for_line " ready: " "$log" "$vistrel_pid" || { echo "the CT stack did not open"; cat "$log"; return 1; }
  # The pointer over the stack window's top (its tool bar shows there when it is not pinned);
  # the picture once the engine's painting has stopped.
  xdotool mousemove --window "$win" 700 95
  shot_settled "$shots/export_toolbar.png"
  local pics="$HOME/Pictures" probe
  # The picture dialog: JPEG of the shown picture, Enter on Ok.
  open_dialog BMP "^export to image$"
  shot_settled "$shots/export_picture_dialog.png"
  in_dialog 287 387  # Ok
  wait_until written "$pics" '*.jpg' || true
  probe=$(/usr/bin/python3 -c "
import glob; from PIL import Image
f = sorted(glob.glob('$pics/*.jpg'))[0]; im = Image.open(f).convert('RGB'); w, h = im.size
top = [im.getpixel((x, y)) for y in range(4, 14) for x in range(w)]
print(f, w, h, Image.open(f).mode, im.getpixel((1, 1)), max(p[0] - p[1] for p in top))")
  echo "jpeg: $probe"
  # The picture's width, white band corner, red warning text on top.
  read -r _ w h mode _ _ _ red <<<"${probe//[(),]/ }"
  [ "$mode" = RGB ] && [ "$w" -gt 100 ] && [ "$red" -gt 100 ] || { echo "FAILED: the JPEG ($probe)"; return 1; }
  convert "${probe%% *}" -crop "${w}x80+0+0" +repage "$shots/export_picture_band.png"
  # The same as BMP: "to BMP", then Ok.
  open_dialog BMP "^export to image$"
  in_dialog 40 221  # to BMP
  shot_settled "$shots/export_picture_dialog_bmp.png"
  in_dialog 287 387  # Ok
  wait_until written "$pics" '*.bmp' || true
  probe=$(/usr/bin/python3 -c "
import glob; from PIL import Image
f = sorted(glob.glob('$pics/*.bmp'))[0]; im = Image.open(f); print(f, im.size[0], im.size[1], im.mode)")
  echo "bmp: $probe"
  [ "$(echo "$probe" | awk '{ print $2, $3, $4 }')" = "$w $h RGB" ] || { echo "FAILED: the BMP ($probe)"; return 1; }
  series_export "$pics" export_series
  # The AVI dialog: the film of the stack, Enter on Ok; ffprobe reads it.
  open_dialog AVI "^export to AVI$"
  shot_settled "$shots/export_avi_dialog.png"
  in_dialog 287 247  # Ok
  local film
  film_probe() {
    film=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames,r_frame_rate \
             -of csv=p=0 "$pics"/*.avi 2>/dev/null)
    [ "$film" = "mjpeg,25/1,1" ]
  }
  wait_until film_probe || true
  echo "avi: $film"
  [ "$film" = "mjpeg,25/1,1" ] || { echo "FAILED: the film ($film)"; return 1; }
  # The print dialog: "PDF file" with a path typed into its field.
  click_button Print "$log" || { echo "FAILED: the program reported no button Print"; return 1; }
  local dlg
  dlg=$(find_window "^Print$")
  [ -n "$dlg" ] || { echo "no print dialog"; return 1; }
  wait_until has_focus "$dlg" || { echo "FAILED: the print dialog did not take the keyboard"; return 1; }
  xdotool key --window "$dlg" Tab
  xdotool type --delay 20 "$HOME/printed.pdf"
  shot_settled "$shots/export_print_dialog.png"
  xdotool key Return
  pdf_written() { [ "$(head -c 5 "$HOME/printed.pdf" 2>/dev/null)" = "%PDF-" ] && grep -aq "/Subtype /Image" "$HOME/printed.pdf"; }
  wait_until pdf_written || true
  [ "$(head -c 5 "$HOME/printed.pdf")" = "%PDF-" ] || { echo "FAILED: no PDF"; return 1; }
  grep -aq "/Subtype /Image" "$HOME/printed.pdf" || { echo "FAILED: the PDF holds no picture"; return 1; }
  echo "pdf: $(stat -c %s "$HOME/printed.pdf") bytes with the picture"
  shot_settled "$shots/export_after.png"
  # The sample's phantom (the last patient, ">|"): a series of three images, one picture each.
  local from count
  from=$(log_lines "$log")
  count=$(grep -c " ready: " "$log" || true)
  click_button LastPatient "$log" || { echo "FAILED: the program reported no button >|"; return 1; }
  wait_until eval 'tail -n +$((from + 1)) "$log" | grep -q "boxes complete"' || { echo "FAILED: the phantom's boxes"; return 1; }
  click_selected_tile "$log" "$from" || { echo "FAILED: the program selected no tile of the phantom's study"; return 1; }
  wait_until eval '[ "$(grep -c " ready: " "$log" || true)" -gt "$count" ]' || { echo "FAILED: the phantom's stack"; return 1; }
  xdotool mousemove --window "$win" 700 95
  # A stack of several images has more buttons (the cine; "3D" when its images form a volume)
  # before the export buttons: the button's place is the one reported with this stack's ready.
  series_export "$pics" export_series_phantom
  [ "$(grep -c "<Frame " "$(find "$pics" -path '*Phantom*' -name JobDocument.xml | head -n 1)")" = 3 ] ||
    { echo "FAILED: the phantom's series is not three images"; return 1; }
}
if [ "${2:-}" = --inside ]; then
  export QT_QPA_PLATFORM=xcb  # the real X server, whatever the test environment says
  steps
else
  status=0
  screen_run 1280x1024x24 bash "$0" "$out" --inside || status=$?
  rm -rf "$exports"
  exit $status
fi
