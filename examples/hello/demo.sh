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

echo "demo: building $out/hello-setup.exe from examples/hello/ferry.toml"
"$ferry" build "$root/examples/hello/ferry.toml" -o "$out/hello-setup.exe" --stub "$stub"
"$ferry" inspect "$out/hello-setup.exe" | grep -E '^(file_size|payload_size):|^    (name|file_size|method):' || true

if [[ ! -f "$prefix/.ferry-ready" ]]; then
  echo "demo: creating the Wine prefix $prefix (a few minutes, once)"
  (cd "$root/tests/e2e" && python3 -c 'import harness; harness.Wine().ensure()')
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
if [[ -z "${DISPLAY:-}" ]]; then
  export DISPLAY=":$((90 + $$ % 100))"
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null' EXIT
  sleep 1
fi

echo "demo: running the installer under Wine (the i686 stub: about a minute)"
set +e
timeout 600 /usr/lib/wine/wine "$out/hello-setup.exe"
code=$?
set -e
(( code >= 128 && code < 256 )) && code=$((code - 256))
echo "demo: the installer exited with $code"
echo "demo: this stub loads the Package and exits; the wizard and the install loop come"
echo "      with their issues, after which this demo installs Hello into the prefix."
exit 0
