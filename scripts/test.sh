#!/usr/bin/env bash
# Installs what is needed, builds the sanitizer build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every test, the long kill sweeps (label "long") too; `ctest -LE long` leaves those out.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
