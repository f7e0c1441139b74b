#!/usr/bin/env bash
# Times a silent install of a real corpus (Wine's own i386 DLLs, in nested folders)
# with the 64-bit twin of the stub under wine64, and prints files, bytes and seconds.
#
#   bench/silent_install.sh [MEGABYTES]     (default 30)
#
# Uses $FERRY_WINE_PREFIX, else build/wine/prefix; installs below "C:\Program Files".
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-30}
prefix=${FERRY_WINE_PREFIX:-$PWD/build/wine/prefix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/corpus" "$megabytes" <<'PY'
import sys
from pathlib import Path
sys.path.insert(0, "tests/e2e")
import install_fixtures as fx
target, megabytes = Path(sys.argv[1]), int(sys.argv[2])
for name, data in fx.wine_corpus(megabytes * 1024 * 1024):
    path = target.joinpath(*name.split("\\"))
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
PY

name="Ferry Bench $$"
mkdir -p "$work/out"
build_start=$(date +%s.%N)
build/native/ferry build --dir "$work/corpus" --name "$name" --silent -q \
  -o "$work/out/setup.exe" --stub build/win64/ferry-stub.exe
build_end=$(date +%s.%N)

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
target="$prefix/drive_c/Program Files/$name"
/usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 || true   # warm the Wine server
start=$(date +%s.%N)
code=0
/usr/lib/wine/wine64 "$work/out/setup.exe" || code=$?
end=$(date +%s.%N)

files=$(find "$target" -type f | wc -l)
bytes=$(find "$target" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
diff -r "$work/corpus" "$target" >/dev/null && same=yes || same=NO
rm -rf "$target"
printf 'exit code        %s\n' "$code"
printf 'files            %s\n' "$files"
printf 'bytes            %s\n' "$bytes"
printf 'installer bytes  %s\n' "$(stat -c %s "$work/out/setup.exe")"
printf 'build seconds    %.2f\n' "$(echo "$build_end - $build_start" | bc)"
printf 'install seconds  %.2f\n' "$(echo "$end - $start" | bc)"
printf 'identical        %s\n' "$same"
