#!/usr/bin/env bash
# Installs what is needed, builds the workstation and runs it on the bundled sample file set.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Only what the workstation needs: its programs, components, data and the sample file set; the
# tests and the benchmarks are built by scripts/test.sh and scripts/bench.sh.
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

out="$build/out"
mkdir -p "$out/screenshots"

if [ -n "${DISPLAY:-}" ]; then
  echo "Vistrel.exe opens the DICOMDIR beside it ($out/DICOMDIR, the bundled sample) and is taken to"
  echo "the sample's CT; it stays open. Another DICOMDIR or a folder of DICOM files: File > open"
  echo "dicomdir file / open folder."
  bash scripts/show_sample_ct.sh "$out" --stay
else
  # No display: the program runs under Xvfb, is taken to the sample's CT with xdotool, and
  # pictures of the screen are saved: the CT, then the first steps of a user (the navigator,
  # the CT in Hot Iron from the shipped palette presets, the File menu, the next patient).
  shots="$(pwd)/$out/screenshots"
  shot="$shots/run_sample_ct.png"
  rm -f "$shots"/run_sample_*.png
  echo "Vistrel.exe on the bundled sample file set ($out/DICOMDIR) under Xvfb, showing its CT:"
  source tests/tools/screen.sh
  screen_run 1280x1024x24 bash scripts/show_sample_ct.sh "$out" --tour "$shots"
  test -s "$shot"
  echo "A picture of the workstation showing the sample's CT: $shot"
  echo "A user's first steps: $shots/run_sample_{navigator,palette_presets,hot_iron,file_menu,next_patient}.png"
fi
echo "Run the tests with: bash scripts/test.sh"
