#!/usr/bin/env bash
# Debian ships no mingw build of libbz2: build static ones for i686 and x86_64 from
# Debian's bzip2 source package (apt verifies it against the signed .dsc).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/build/deps"
[ -f "$deps/bzip2-mingw/lib/libbz2.a" ] && [ -f "$deps/bzip2-mingw64/lib/libbz2.a" ] && exit 0
work="$deps/bzip2-src"
rm -rf "$work" && mkdir -p "$work"
( cd "$work" && apt-get source --download-only bzip2 >/dev/null 2>&1 ) || {
  apt-get update -qq && ( cd "$work" && apt-get source --download-only bzip2 >/dev/null ); }
tar -xzf "$work"/bzip2_*.orig.tar.gz -C "$work"
srcdir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'bzip2-*' | head -n 1)

build_for() {  # triplet, output folder
  local cc="$1-gcc" out="$2" objs=() f
  mkdir -p "$out/lib" "$out/include" "$work/obj-$1"
  for f in blocksort huffman crctable randtable compress decompress bzlib; do
    "$cc" -Os -DBZ_NO_STDIO -ffunction-sections -fdata-sections -c "$srcdir/$f.c" -o "$work/obj-$1/$f.o"
    objs+=("$work/obj-$1/$f.o")
  done
  "$1-ar" rcs "$out/lib/libbz2.a" "${objs[@]}"
  cp "$srcdir/bzlib.h" "$out/include/"
}
build_for i686-w64-mingw32 "$deps/bzip2-mingw"
build_for x86_64-w64-mingw32 "$deps/bzip2-mingw64"
echo "setup: built libbz2 for mingw (i686, x86_64) in $deps"
