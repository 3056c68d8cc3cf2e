#!/usr/bin/env bash
# Functions of the system's own code that no program or component reaches.
#
#   bash tests/tools/unreached/unreached_functions.sh [BUILD_DIR]   (build/gc unless told)
#
# Builds the programs and components (Release, no tests, no benchmarks) with every function in
# a section of its own (-ffunction-sections) and links them with --gc-sections, each link
# writing a map of the sections it kept (link_with_map.sh). Components are linked with
# --exclude-libs,ALL so that only their own exported entry points are roots, not every function
# of the static libraries inside them. Inlining and identical-code folding are off in that build,
# so that a section is a function.
#
# What it counts (the first line: "unreached functions: N of M"):
#   M  the functions written in the repository's sources outside tests/ and fuzz/ folders and
#      outside the build folder, each counted once by its place (file and line): the instances
#      of a template, the constructor and destructor variants and the clones (.cold, .isra, ...)
#      of one function are one function; a lambda is a function of its own line. Left out: the
#      functions of the standard library's and Qt's headers, the functions the compiler declared
#      itself (implicit constructors, destructors and assignments, line 0) and destructors with
#      nothing to do (`= default` or `{}`), whose calls the compiler drops.
#   N  those of M no kept section holds in any link of a program or component: Vistrel.exe,
#      the engine, the DLLs and components, the product tools. The helper programs of the tests
#      and of the build (tests/, fuzz/, and tools/ folders inside a folder) are not counted.
# Then the programs and components counted, the count per folder and every unreached function.
#
# A name is taken for a library's by its qualified name only: a function of ours whose first
# parameter is of the standard library (a std::string, say) is ours.
# The places come from the objects' debug information. An object ccache gives back from another
# checkout's build names that build's folder there; the places are read against this build's
# folder instead (unreached_functions.py), since otherwise all of that object's functions would
# silently leave M and N (the totals then depend on what the cache held, by thousands).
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
