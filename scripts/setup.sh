#!/usr/bin/env bash
# Installs what building and testing Ferry needs on a Debian 12 machine, as root.
# Idempotent: a second run checks and returns in about a second.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
need_pkgs=(cmake make g++ ninja-build pkg-config dpkg-dev python3
  g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 libz-mingw-w64-dev
  zlib1g-dev libbz2-dev libpng-dev libtomlplusplus-dev libgtest-dev
  nettle-dev python3-yaml
  wine wine32:i386 wine64 qemu-user-static xvfb xauth x11-apps imagemagick
  fonts-dejavu-core clang osslsigncode openssl libdivsufsort-dev libdeflate-dev
  liblzma-dev lzma-dev locales fonts-wqy-microhei)

missing() {
  local p
  for p in "${need_pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || echo "$p"
  done
}

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  echo "setup: installing system packages (a few minutes on a new machine)"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  # deb-src entries bring the sources of the libraries built for mingw (libbz2, zlib's
  # inflate; libpng, libdivsufsort and Nettle's SHA-256 for ferry.exe).
  local src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ] && ! grep -q 'deb-src' "$src"; then
    as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$src"
  fi
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" >/dev/null
}

# Some machines run 64-bit user code only (the kernel refuses i386 ELF programs). Wine's
# 32-bit loader is an i386 program, so there it runs through qemu's user-mode emulator.
enable_i386_emulation() {
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 && return 0
  local fs=/proc/sys/fs/binfmt_misc
  [ -e "$fs/register" ] || as_root mount -t binfmt_misc binfmt_misc "$fs" || return 0
  [ -e "$fs/qemu-i386" ] && return 0
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:FOC' \
    | as_root tee "$fs/register" >/dev/null
  echo "setup: i386 programs run through qemu-i386 on this machine"
}

# Wine takes the user's language from LANG only where glibc has that locale: the tests
# of installers in several languages run Wine with these. WenQuanYi Micro Hei (1.6 MB)
# gives Wine a font with the Japanese, Chinese and Korean charsets.
generate_locales() {
  local wanted=(de_DE fr_FR ja_JP) add=() l
  for l in "${wanted[@]}"; do
    locale -a 2>/dev/null | grep -qix "$l.utf8" || add+=("$l")
  done
  [ ${#add[@]} -eq 0 ] && return 0
  for l in "${add[@]}"; do
    as_root sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
  done
  echo "setup: generating the locales ${add[*]}"
  as_root locale-gen >/dev/null
}

[ -z "$(missing)" ] || install_packages
generate_locales
enable_i386_emulation
"$here/scripts/build-mingw-deps.sh"
"$here/scripts/build-mingw-builder-deps.sh"
