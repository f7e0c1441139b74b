#!/usr/bin/env bash
# `make bench`: Ferry against NSIS 3.08 and the native limits; prints a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v makensis >/dev/null || {
  echo "bench: installing nsis"; DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nsis >/dev/null; }
exec python3 bench/bench.py "$@"
