#!/usr/bin/env bash
# Builds the libraries that start threads, with their tests, under ThreadSanitizer (build/tsan)
# and runs those tests; fails on a test's failure or a report of a data race, a lock-order
# inversion or a thread leak. Run it after a change to code that starts threads or shares data
# between them (the test command's AddressSanitizer build does not see races).
#
#   bash scripts/tsan.sh [ctest arguments...]     e.g. -R HeaderReadAhead
# VISTREL_JOBS caps the build's and the tests' parallel jobs (the processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/tsan
# The test programs of the code that starts threads: the ordered hand-over and the threads of
# the platform (platform/core, files: the later removal; process: threads, process watchers),
# the commit's renames (dicom/io: TanCommitBatch), the file set's header read-ahead, file placer
# and image writers (fileset/set), its icon maker and series headers ahead
# (fileset/stacks), the export's workers (outside/snapsheaf), the memory supervisor (browser),
# the engine's reconstruction workers (engine), the composer's watcher (print), and the window
# messages' and the VCL's threads of the GUI platform (platform/windows, platform/vcl).
tests=(
  test_platform_core
  test_platform_files
  test_platform_process
  test_dicom_io_write
  test_fileset_set
  test_fileset_stacks
  test_snapsheaf
  test_browser_supervisor
  test_engine_unit
  test_print_composer
  test_platform_windows
  test_platform_vcl_gui
)
list=$(IFS=';'; echo "${tests[*]}")

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_TSAN=ON -DVISTREL_BENCH=OFF \
  "-DVISTREL_TSAN_TESTS=$list"
jobs=${VISTREL_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" --target tsan_tests

export QT_QPA_PLATFORM=offscreen
# Suppressions only for code built without ThreadSanitizer (Qt), each with its reason.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
# Left out: the test whose forked child starts threads while its parent has one running, which
# ThreadSanitizer does not support (it ends the child); the test command runs it.
ctest --test-dir "$build" -L tsan -E '^LaterRemoval\.AForkedChild' --output-on-failure -j "$jobs" --timeout 900 "$@"
