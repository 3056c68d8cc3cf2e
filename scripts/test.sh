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
# twice as many at once as there are cores. Both passes run; the command fails if either does.
cores=$(nproc)
if [ "${VISTREL_LONG_SWEEPS:-0}" = 1 ]; then
  others=(-LE e2e)
else
  others=(-LE 'e2e|long')
fi
status=0
ctest --test-dir "$build" --output-on-failure -j "$cores" --timeout 900 "${others[@]}" || status=1
ctest --test-dir "$build" --output-on-failure -j "$((2 * cores))" --timeout 900 -L e2e || status=1
exit "$status"
