#!/usr/bin/env bash
# The Debian packages run_peers.sh needs beyond scripts/install-deps.sh (which brings Xvfb,
# xdotool, ImageMagick, pydicom and aeskulap): the peer viewer ImageJ with its Java runtime.
# Run as root; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/install-deps.sh imagej
