#!/usr/bin/env bash
# Static libraries for the stub, built for i686 and x86_64 mingw from Debian's source
# packages (apt verifies them against the signed .dsc files):
# - libbz2: Debian ships no mingw build of it;
# - zlib's inflate alone, for size: Debian's mingw libz.a is built for speed and with gzip
#   support, which stored items never use (it links crc32 and its tables). Where zlib's
#   source cannot be fetched, the stub links Debian's mingw libz.a instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deps="$here/build/deps"
triplets=(i686-w64-mingw32 x86_64-w64-mingw32)
out_dir() { echo "$deps/mingw-${1%%-*}"; }

# -Os and sections per function for --gc-sections; no unwind tables: the stub has no
# exceptions, and on PE targets every function's .eh_frame entry would keep it alive
# through --gc-sections (libbz2's compressor among them). The stamp records these flags
# and object lists: when they change, everything is built again. BUILDFIXED: inflate
# computes its fixed Huffman tables on first use (into .bss) instead of carrying 2 KiB
# of them in the program file. No -fdata-sections: mingw's GCC then puts zero-initialised
# statics (those tables among them) into .data sections, which take room in the file.
cflags=(-Os -DBZ_NO_STDIO -DNO_GZIP -DBUILDFIXED -ffunction-sections
        -fno-asynchronous-unwind-tables -fno-unwind-tables)
# i686 only, as for the stub's own code (stub/CMakeLists.txt): Windows keeps a 32-bit
# stack aligned to 4 bytes, so 16-byte frames only pad it (bzip2's decoder is 384 bytes
# smaller without them); no stack probes (no frame reaches a page) and no frame pointer.
# bzip2's compressor (blocksort, compress, the code-length half of huffman), which the
# stub never links, keeps its probes:
# its frames are larger.
i686_cflags=(-mpreferred-stack-boundary=2 -mno-stack-arg-probe -fomit-frame-pointer -malign-data=abi
             -Werror=frame-larger-than=4000)
i686_probed=(blocksort compress huffman)
# Without crctable and randtable: the stub makes those tables at run time (its
# streams/bzip2_tables.h), 3 KiB of .data less in the program file.
bz2_objects=(blocksort huffman compress decompress bzlib)
z_objects=(inflate inftrees inffast adler32 zutil)
stamp_text="flags: ${cflags[*]}; i686: ${i686_cflags[*]}; probed: ${i686_probed[*]}
bzip2: ${bz2_objects[*]}
zlib: ${z_objects[*]}"
stamp="$deps/flags.stamp"

done_already=1
for t in "${triplets[@]}"; do
  [ -f "$(out_dir "$t")/lib/libbz2.a" ] || done_already=0
done
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ] || done_already=0
[ "$done_already" = 1 ] && exit 0
rm -f "$stamp"

work="$deps/src"
rm -rf "$work" && mkdir -p "$work"
fetch() {  # source package [version]
  local package="$1${2:+=$2}"
  ( cd "$work" && apt-get source --download-only "$package" >/dev/null 2>&1 ) || {
    apt-get update -qq && ( cd "$work" && apt-get source --download-only "$package" >/dev/null 2>&1 ); }
}

build_lib() {  # triplet, source folder, library name, objects...
  local t="$1" src="$2" name="$3" obj="$work/obj-$1-$3" objs=() f extra=()
  shift 3
  [ "$t" = i686-w64-mingw32 ] && extra=("${i686_cflags[@]}")
  mkdir -p "$obj" "$(out_dir "$t")/lib" "$(out_dir "$t")/include"
  for f in "$@"; do
    local own=("${extra[@]}")
    [[ " ${i686_probed[*]} " == *" $f "* && ${#extra[@]} -gt 0 ]] &&
      own=(-mpreferred-stack-boundary=2 -fomit-frame-pointer)
    "$t-gcc" "${cflags[@]}" "${own[@]}" -c "$src/$f.c" -o "$obj/$f.o"
    objs+=("$obj/$f.o")
  done
  rm -f "$(out_dir "$t")/lib/lib$name.a"
  "$t-ar" rcs "$(out_dir "$t")/lib/lib$name.a" "${objs[@]}"
}

fetch bzip2
tar -xzf "$work"/bzip2_*.orig.tar.gz -C "$work"
bz=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'bzip2-*' | head -n 1)
for t in "${triplets[@]}"; do
  build_lib "$t" "$bz" bz2 "${bz2_objects[@]}"
  cp "$bz/bzlib.h" "$(out_dir "$t")/include/"
done

# zlib's source: the installed zlib1g-dev's version first, then any version the archive
# still serves (a security update's source can be missing from the mirror).
fetch_zlib() {
  local v
  for v in "$(dpkg-query -W -f='${Version}' zlib1g-dev 2>/dev/null)" \
           $(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p'); do
    [ -n "$v" ] && fetch zlib "$v" && return 0
  done
  return 1
}
if fetch_zlib && tar -xf "$work"/zlib_*.orig.tar.* -C "$work" 2>/dev/null; then
  zl=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -n 1)
  for t in "${triplets[@]}"; do
    build_lib "$t" "$zl" z "${z_objects[@]}"
    cp "$zl/zlib.h" "$zl/zconf.h" "$(out_dir "$t")/include/"
  done
else
  echo "setup: zlib's source is not available; the stub links Debian's mingw libz.a" >&2
fi
echo "$stamp_text" > "$stamp"
echo "setup: built libbz2 and zlib's inflate for mingw (i686, x86_64) in $deps"
