# Sourced by the open-folder and save-folder benches from the project root: sets $folder to the
# 5,000 CT images of 512 x 512 (one study, 50 series) in $VISTREL_BENCH_CACHE/open_folder
# (default ~/.cache/vistrel-bench), written once, without a DICOMDIR.
cache=${VISTREL_BENCH_CACHE:-$HOME/.cache/vistrel-bench}
folder=$cache/open_folder
if [ ! -f "$folder.done" ]; then
  echo "writing 5,000 CT images of 512 x 512 into $folder (once)"
  rm -rf "$folder" && mkdir -p "$folder"
  /usr/bin/python3 tests/tools/make_viewer_fileset.py "$folder" --bench >/dev/null
  touch "$folder.done"
fi
rm -f "$folder/DICOMDIR"
