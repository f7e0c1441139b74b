#!/usr/bin/env bash
# `make bench`: Ferry against NSIS 3.08 and the native limits, then Ferry's patches
# against xdelta3 and bsdiff; prints Markdown tables.
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
command -v makensis >/dev/null || need+=(nsis)
command -v xdelta3 >/dev/null || need+=(xdelta3)
command -v bsdiff >/dev/null || need+=(bsdiff)
if [ ${#need[@]} -gt 0 ]; then
  echo "bench: installing ${need[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
python3 bench/bench.py "$@"
echo
exec python3 bench/patch_bench.py
