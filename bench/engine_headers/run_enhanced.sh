#!/usr/bin/env bash
# The frames of one enhanced CT of 500, 1,000 and 2,000 frames read on 1 and 4 threads
# (BM_EnhancedFrames of bench_engine_headers), with the load average before and after.
#   bench/engine_headers/run_enhanced.sh [BUILD] [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
shift || true
echo "load before: $(cat /proc/loadavg)"
"$build/out/bench_engine_headers" --benchmark_filter=BM_EnhancedFrames "$@"
echo "load after: $(cat /proc/loadavg)"
