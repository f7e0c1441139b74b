#!/usr/bin/env bash
# Installs what building and testing Ferry needs on a Debian 12 machine, as root.
# Idempotent: a second run checks and returns in about a second.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
stamp="$here/build/.setup-done"
need_pkgs=(cmake make g++ ninja-build pkg-config
  g++-mingw-w64-i686-win32 libz-mingw-w64-dev zlib1g-dev libbz2-dev
  libtomlplusplus-dev libgtest-dev dpkg-dev
  wine wine32:i386 xvfb xauth x11-apps imagemagick python3)

missing() {
  local p; for p in "${need_pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || echo "$p"
  done
}

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ -n "$(missing)" ]; then
  echo "setup: installing system packages (about two minutes on a new machine)"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || sudo_ dpkg --add-architecture i386
  # deb-src entries are needed to fetch bzip2's source for the mingw build of libbz2.
  src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ] && ! grep -q 'deb-src' "$src"; then
    sudo_ sed -i 's/^Types: deb$/Types: deb deb-src/' "$src"
  fi
  sudo_ apt-get update -qq
  sudo_ apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" >/dev/null
fi

"$here/scripts/build-bzip2-mingw.sh"
echo "setup: ok"
