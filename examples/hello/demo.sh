#!/usr/bin/env bash
# `make demo`: builds the installer of Hello from its manifest and runs it under Wine.
# Uses the shipped i686 stub (build/win32/ferry-stub.exe), so the one start takes about
# a minute under the i386 emulation. FERRY_WINE_PREFIX picks another Wine prefix.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
ferry="$root/build/native/ferry"
stub="$root/build/win32/ferry-stub.exe"
out="$root/build/demo"
prefix="${FERRY_WINE_PREFIX:-$root/build/wine/prefix}"
mkdir -p "$out"

for need in "$ferry" "$stub" "$root/build/win32/examples/hello/hello.exe"; do
  [[ -f "$need" ]] || { echo "demo: $need is missing; run make first" >&2; exit 1; }
done

echo "demo: building $out/hello-setup.exe (the wizard) and $out/hello-setup-silent.exe"
"$ferry" build "$root/examples/hello/ferry.toml" -o "$out/hello-setup.exe" --stub "$stub" -q
"$ferry" build "$root/examples/hello/ferry.toml" -o "$out/hello-setup-silent.exe" --stub "$stub" --silent
"$ferry" inspect "$out/hello-setup-silent.exe" | grep -E '^(file_size|payload_size):|^    (name|file_size|method):' || true

[[ -f "$prefix/.ferry-ready" ]] || echo "demo: creating the Wine prefix $prefix (a few minutes, once)"
# Also starts Wine's server and services detached from this script's output, so that a
# pipe reading `make demo` ends when the demo does.
(cd "$root/tests/e2e" && FERRY_WINE_PREFIX="$prefix" python3 -c 'import harness; harness.Wine().ensure()')

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
installed="$prefix/drive_c/Program Files (x86)/Hello"
[[ -d "$prefix/drive_c/Program Files (x86)" ]] || installed="$prefix/drive_c/Program Files/Hello"
rm -rf "$installed"

echo "demo: installing Hello silently under Wine (the i686 stub: about a minute)"
set +e
timeout 600 /usr/lib/wine/wine "$out/hello-setup-silent.exe"
code=$?
set -e
(( code >= 128 && code < 256 )) && code=$((code - 256))
echo "demo: the installer exited with $code"
if cmp -s "$installed/hello.exe" "$root/build/win32/examples/hello/hello.exe"; then
  echo "demo: Hello is installed in $installed:"
  ls -l "$installed"
else
  echo "demo: Hello was not installed in $installed"
fi
echo "demo: the wizard build is $out/hello-setup.exe; until the wizard pages exist in the"
echo "      stub it loads its Package and stops (exit -1) instead of showing them."
exit 0
