#!/usr/bin/env bash
# Installs every Debian package the build, the workstation and the tests need, and the
# packages named as arguments (the benchmarks' extra ones).
# Run as root on a fresh Debian 12 machine; safe to run again.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # libraries the workstation calls
  libjpeg62-turbo-dev qt6-base-dev libxml2-dev
  # the X connection's descriptor, watched for the display's end in the GUI thread's GLib loop
  libxcb1-dev libglib2.0-dev
  # xmllint: the print test reads the job files the workstation writes
  libxml2-utils
  # UUIDs of the unique-identifier component
  uuid-dev
  # the IJG libraries for 12- and 16-bit samples and lossless JPEG (pixel codecs)
  libgdcm-dev
  # peers that read back what the system writes
  dcmtk libgdcm-tools dicom3tools python3-pydicom python3-numpy
  # the reformat the engine's reconstructions are checked against
  python3-scipy
  # the bundled sample is made at build time from the example scans of python3-pydicom,
  # libgdcm3.0 and dicom3tools, with dcmodify of dcmtk
  libgdcm3.0
  # running the GUI without a display, and a font for the widgets' texts
  xvfb xauth fonts-dejavu-core
  # real input and screenshots of the GUI tests under Xvfb; a small window manager for the
  # tests that check focus and titles as a desktop gives them
  xdotool imagemagick twm
  # xdpyinfo: the Xvfb helpers check that a new server answers before they use it
  x11-utils
  # reading the clipboard back from another program in the tag viewer's GUI test
  xclip
  # the file paths a file-set pass opens, traced by the containment test
  strace
  # a failed end-to-end run prints where the program's threads stood (tests/tools/screen.sh)
  gdb
  # the print manager's PDF pages, turned back into pictures by its test
  poppler-utils
  # the desktop's opener of documents (xdg-open)
  xdg-utils
  # AVI films of the rendering engine (Motion-JPEG), read back with ffprobe; exported
  # pictures read back with PIL
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg python3-pil
  # the peer viewer that bench/engine_screen runs beside the engine (about 2 MB with gtkmm 2.4)
  aeskulap
  # the locale definitions the test command runs the suite under (made below)
  locales
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma desktop and one whose case mapping of 'i' is not ASCII's: the test command runs
# the written files' tests and the end-to-end pass under each (scripts/test.sh).
for name in de_DE tr_TR; do
  locale -a 2>/dev/null | grep -qix "$name.utf-\?8" || localedef -i "$name" -c -f UTF-8 "$name.UTF-8"
done
