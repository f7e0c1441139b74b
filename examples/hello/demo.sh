#!/usr/bin/env bash
# `make demo`: builds the installer of Hello from its manifest and runs its wizard under
# Wine: on your display when there is one (you click through it), otherwise on a virtual
# display where a driver clicks Next through every page, installs Hello and saves a
# screenshot of each page in build/demo/, and one of Hello started at the end. Uses the shipped i686
# stubs (build/win32/): the builder puts in front the smallest that decodes what it
# stored; where i386 code runs under emulation each program start takes about a minute.
# FERRY_WINE_PREFIX picks another Wine prefix.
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
"$ferry" build "$root/examples/hello/ferry.toml" -o "$out/hello-setup.exe" -q
"$ferry" build "$root/examples/hello/ferry.toml" -o "$out/hello-setup-silent.exe" --silent --verbose
# The installer's size, and each file's name, size and method.
"$ferry" inspect "$out/hello-setup-silent.exe" |
  awk '/^(file_size|payload_size):/ { print } /^  files\[/ { f = 1; next } /^  [a-z_]/ { f = 0 }
       f && /^    (name|file_size|method):/ { print }' || true

[[ -f "$prefix/.ferry-ready" ]] || echo "demo: creating the Wine prefix $prefix (a few minutes, once)"
# Also starts Wine's server and services detached from this script's output, so that a
# pipe reading `make demo` ends when the demo does.
(cd "$root/tests/e2e" && FERRY_WINE_PREFIX="$prefix" python3 -c 'import harness; harness.Wine().ensure()')

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
installed="$prefix/drive_c/Program Files (x86)/Hello"
[[ -d "$prefix/drive_c/Program Files (x86)" ]] || installed="$prefix/drive_c/Program Files/Hello"
rm -rf "$installed"

if [[ -n "${DISPLAY:-}" ]] && xset q >/dev/null 2>&1; then
  echo "demo: the wizard of Hello opens on your display; click through it to install"
  set +e
  /usr/lib/wine/wine "$out/hello-setup.exe"
  code=$?
  set -e
else
  # No display: a virtual one, and a driver that clicks Next through every page and
  # saves a screenshot of each.
  display=":$((90 + $$ % 100))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  # Wine's programs leave the virtual display before it goes, so they do not complain.
  trap 'DISPLAY=$display wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null || true' EXIT
  sleep 1
  echo "demo: no display here: the wizard runs on a virtual one ($display), driven page by page"
  shots=$(cd "$out" && pwd)
  set +e
  DISPLAY="$display" timeout 900 /usr/lib/wine/wine "$root/build/win32/tests/wizard_driver.exe" \
    --shots "Z:${shots//\//\\}" --timeout 600 \
    page shot:1-welcome next page click:1002 sleep:300 shot:2-license next \
    page shot:3-directory next if-box:yes page shot:4-confirmation next \
    page:End shot:5-end exit -- "Z:${shots//\//\\}\\hello-setup.exe" >"$out/wizard.log"
  set -e
  # Hello starts when the wizard closes ("Launch Hello" is checked on the End page); it
  # writes into no pipe of ours, so the demo does not wait for its message box.
  grep -E '^(PAGE|BOX|EXIT|TIMEOUT|STEP-FAILED)' "$out/wizard.log" || true
  sleep 3
  xwd -root -display "$display" -out "$out/6-launched.xwd" && convert "$out/6-launched.xwd" "$out/6-launched.png"
  rm -f "$out/6-launched.xwd"
  code=$(sed -n 's/^EXIT //p' "$out/wizard.log" | tr -d '\r')
  code=${code:-1}
  for shot in "$out"/*.bmp; do
    [[ -f "$shot" ]] && convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
  done
  echo "demo: screenshots of every page: $(ls "$out"/*.png 2>/dev/null | xargs -n1 basename | tr '\n' ' ')"
fi
(( code >= 128 && code < 256 )) && code=$((code - 256))
echo "demo: the installer exited with $code"
if cmp -s "$installed/hello.exe" "$root/build/win32/examples/hello/hello.exe"; then
  echo "demo: Hello is installed in $installed:"
  ls -l "$installed"
else
  echo "demo: Hello was not installed in $installed"
  exit 1
fi
