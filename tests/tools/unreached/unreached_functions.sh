#!/usr/bin/env bash
# Functions of the system's own code that no program or component reaches.
#
#   bash tests/tools/unreached/unreached_functions.sh [BUILD_DIR]   (build/gc unless told)
#
# Builds the programs and components (Release, no tests, no benchmarks) with every function in
# a section of its own (-ffunction-sections) and links them with --gc-sections, each link
# writing a map of the sections it kept (link_with_map.sh). Components are linked with
# --exclude-libs,ALL so that only their own exported entry points are roots, not every function
# of the static libraries inside them. A function is reached when its section is kept by at
# least one link of a program or component (the helper programs of the tests and the build, in
# tests/, fuzz/ and tools/ folders inside a folder, do not count); every other function defined in
# the repository's sources outside tests/ and fuzz/ folders is listed, grouped by folder, with the
# count first. A function is one place of the source: its template instances and constructor
# variants count once. Functions of the standard library's and Qt's headers are left out.
# Inlining and identical-code folding are off in that build, so that a section is a function.
# Run it on a quiet machine: the build is a full Release build (ccache is used when present).
set -euo pipefail
cd "$(dirname "$0")/../../.."
root=$(pwd)
build=${1:-build/gc}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# No inlining and no folding of identical functions: a function called only where it was inlined
# would otherwise look unreached, and one folded into another reached.
flags="-ffunction-sections -fno-inline -fno-ipa-icf -g1"
gc="-Wl,--gc-sections"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF \
  "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$gc" \
  -DCMAKE_SHARED_LINKER_FLAGS="$gc -Wl,--exclude-libs,ALL" \
  -DCMAKE_MODULE_LINKER_FLAGS="$gc -Wl,--exclude-libs,ALL" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$root/tests/tools/unreached/link_with_map.sh" \
  -DCMAKE_C_LINKER_LAUNCHER="$root/tests/tools/unreached/link_with_map.sh" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" >/dev/null
python3 "$root/tests/tools/unreached/unreached_functions.py" "$root" "$build"
