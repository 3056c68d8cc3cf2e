#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/asan
# The benchmarks are not tests (scripts/bench.sh builds and runs them in an optimised build).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_SANITIZE=ON -DVISTREL_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every test, each bounded by a generous outer limit (a loaded two-core machine runs the slowest
# sanitizer tests several times slower; a limit is for a test that hangs, not a clock); the long
# kill sweeps (label "long", many more kill points of the same tests) run too with
# VISTREL_LONG_SWEEPS=1, so that the default run does not depend on them.
# Two passes: first every test but the end-to-end runs under Xvfb, one per core; then those (label
# "e2e", tests/TestSchedule.cmake), which mostly wait for windows, engines and report lines,
# twice as many at once as there are cores; then some of those again under two desktop locales
# (below).
# Every pass runs; the command fails if any does.
cores=$(nproc)
if [ "${VISTREL_LONG_SWEEPS:-0}" = 1 ]; then
  others=(-LE e2e)
else
  others=(-LE 'e2e|long')
fi
status=0
ctest --test-dir "$build" --output-on-failure -j "$cores" --timeout 900 "${others[@]}" || status=1
ctest --test-dir "$build" --output-on-failure -j "$((2 * cores))" --timeout 900 -L e2e || status=1
# A desktop's locale must change no number and no letter the programs write, read or compare: the
# end-to-end runs where the whole program writes numbers other programs read, reads numbers or
# compares keys (label "locale", tests/TestSchedule.cmake) run again under a decimal comma
# (de_DE.UTF-8: printf's "58,775", strtod reading "-125.3" as -125) and under Turkish letters
# (tr_TR.UTF-8: towupper('i') is U+0130), locales that scripts/install-deps.sh makes. The programs
# take the locale from the environment (Qt sets it); the scripts' own tools keep the C form
# (tests/tools/c_locale, first on PATH through tests/tools/screen.sh). The tests of the writers
# and readers of numbers and of the keys' comparisons set both locales themselves
# (tests/tools/DesktopLocale.h), so the first pass covers those under both.
for desktop in de_DE.UTF-8 tr_TR.UTF-8; do
  LC_ALL="$desktop" ctest --test-dir "$build" --output-on-failure -j "$((2 * cores))" --timeout 900 -L locale || status=1
done
exit "$status"
