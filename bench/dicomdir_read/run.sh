#!/usr/bin/env bash
# Writes a DICOMDIR of 50 series of 100 image records each (and their 50 stack records) and
# times reading it. usage: bench/dicomdir_read/run.sh [BUILD] [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
shift || true
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 bench/dicomdir_read/make_dicomdir.py "$dir/DICOMDIR" 50 100
DICOMDIR_BENCH_FILE="$dir/DICOMDIR" "$build/out/bench_dicomdir_read" "$@"
