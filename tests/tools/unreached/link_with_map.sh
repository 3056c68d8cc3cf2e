#!/usr/bin/env bash
# Linker launcher of the unreached-functions build: runs the link as given and asks the linker
# for a map of what it kept, written beside the output as <output>.map.
set -euo pipefail
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
if [ -n "$out" ]; then
  exec "$@" "-Wl,-Map=$out.map"
fi
exec "$@"
