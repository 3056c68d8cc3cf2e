#!/usr/bin/env bash
# The Debian packages run_peers.sh needs beyond scripts/install-deps.sh (which brings Xvfb,
# xdotool, ImageMagick, pydicom and aeskulap): the peer viewer ImageJ with its Java runtime.
# Run as root; safe to run again.
set -euo pipefail

packages=(
  # the peer viewers run beside Vistrel.exe
  aeskulap imagej
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
