#!/usr/bin/env bash
# Debian ships no mingw build of libbz2: build a static one for i686-w64-mingw32 from
# Debian's bzip2 source package (apt verifies it against the signed .dsc).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build/deps/bzip2-mingw"
[ -f "$out/lib/libbz2.a" ] && exit 0
work="$here/build/deps/bzip2-src"
rm -rf "$work" && mkdir -p "$work" "$out/lib" "$out/include"
if ! grep -rqs 'deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list; then
  echo "setup: enable deb-src entries to build libbz2 for mingw" >&2; exit 1
fi
( cd "$work" && apt-get source --download-only bzip2 >/dev/null 2>&1 ) || {
  apt-get update -qq && ( cd "$work" && apt-get source --download-only bzip2 >/dev/null ); }
tar -xzf "$work"/bzip2_*.orig.tar.gz -C "$work"
srcdir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'bzip2-*' | head -n 1)
cd "$srcdir"
objs=()
for f in blocksort huffman crctable randtable compress decompress bzlib; do
  i686-w64-mingw32-gcc -Os -DBZ_NO_STDIO -ffunction-sections -fdata-sections -c "$f.c" -o "$f.o"
  objs+=("$f.o")
done
i686-w64-mingw32-ar rcs "$out/lib/libbz2.a" "${objs[@]}"
cp bzlib.h "$out/include/"
echo "setup: built libbz2 for mingw in $out"
