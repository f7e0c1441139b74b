#!/usr/bin/env bash
# Static libraries for ferry.exe, the builder cross-built for x86_64 Windows, from
# Debian's source packages (apt checks them against the signed Sources index), into
# build/deps/builder-x86_64/{include,lib}. The builder's output must be byte for byte
# the Linux builder's, so each library is the version the native build links:
# - zlib: Debian's own mingw build (libz-mingw-w64-dev, the same upstream version);
# - libbz2, libpng, libdivsufsort: the library's C files, from the source package of the
#   installed -dev package's version where the archive still has it;
# - Nettle: only the SHA-256 files, the one hash the builder takes from it;
# - libdeflate: its compressor and decompressor files, for the builder's deflate;
# - liblzma: xz-utils' files of the LZMA1 (.lzma) encoder and decoder, with Debian's
#   patches applied, without threads;
# - toml++: header-only, the installed headers.
# A new C library is one more block below: fetch its source package, compile its
# library files with build_lib, copy its public headers, and add it to the stamp.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build/deps/builder-x86_64"
t=x86_64-w64-mingw32
cflags=(-O2 -ffunction-sections -fdata-sections)
bz2_objects=(blocksort huffman crctable randtable compress decompress bzlib)
png_objects=(png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
             pngtrans pngwio pngwrite pngwtran pngwutil)
divsufsort_objects=(divsufsort sssort trsort utils)
nettle_objects=(sha256 sha256-compress write-be32)
deflate_objects=(utils adler32 crc32 deflate_compress deflate_decompress zlib_compress zlib_decompress
                 x86/cpu_features)
lzma_objects=(common/common common/alone_encoder common/alone_decoder lzma/lzma_encoder
              lzma/lzma_encoder_presets lzma/lzma_encoder_optimum_normal lzma/lzma_encoder_optimum_fast
              lzma/lzma_decoder lzma/fastpos_table lz/lz_encoder lz/lz_encoder_mf lz/lz_decoder
              rangecoder/price_table check/crc32_table)
stamp_text="flags: ${cflags[*]}
bzip2: ${bz2_objects[*]}
libpng: ${png_objects[*]}
libdivsufsort: ${divsufsort_objects[*]}
nettle: ${nettle_objects[*]}
libdeflate: ${deflate_objects[*]}
liblzma: ${lzma_objects[*]} $(dpkg-query -W -f='${Version}' liblzma-dev 2>/dev/null)
toml++: $(dpkg-query -W -f='${Version}' libtomlplusplus-dev 2>/dev/null)"
stamp="$out/flags.stamp"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ] && exit 0
rm -f "$stamp"

work="$here/build/deps/src-builder"
rm -rf "$work" "$out" && mkdir -p "$work" "$out/lib" "$out/include"

# The source package at the installed -dev package's version, else at any version the
# archive serves (a security update's source can be missing from the mirror). apt
# fetches the .orig tarball even when a later file of the set fails.
fetch() {  # source package, -dev package, tarball glob
  local v
  for v in "$(dpkg-query -W -f='${Version}' "$2" 2>/dev/null)" \
           $(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p'); do
    [ -n "$v" ] || continue
    ( cd "$work" && apt-get source --download-only "$1=$v" >/dev/null 2>&1 ) || true
    compgen -G "$work/$3" >/dev/null && return 0
  done
  apt-get update -qq
  ( cd "$work" && apt-get source --download-only "$1" >/dev/null 2>&1 ) || true
  compgen -G "$work/$3" >/dev/null || { echo "setup: cannot fetch the source of $1" >&2; exit 1; }
}
unpack() {  # tarball glob, folder glob; prints the folder
  tar -xf "$(compgen -G "$work/$1" | grep -v '\.asc$' | head -n 1)" -C "$work"
  find "$work" -mindepth 1 -maxdepth 1 -type d -name "$2" | head -n 1
}

build_lib() {  # source folder, library name, extra flags (one word), objects...
  local src="$1" name="$2" extra="$3" obj="$work/obj-$2" objs=() f
  shift 3
  mkdir -p "$obj"
  for f in "$@"; do
    "$t-gcc" "${cflags[@]}" $extra -c "$src/$f.c" -o "$obj/${f//\//-}.o"
    objs+=("$obj/${f//\//-}.o")
  done
  "$t-ar" rcs "$out/lib/lib$name.a" "${objs[@]}"
}

fetch bzip2 libbz2-dev 'bzip2_*.orig.tar.*'
bz=$(unpack 'bzip2_*.orig.tar.*' 'bzip2-*')
build_lib "$bz" bz2 "" "${bz2_objects[@]}"
cp "$bz/bzlib.h" "$out/include/"

fetch libpng1.6 libpng-dev 'libpng1.6_*.orig.tar.*'
png=$(unpack 'libpng1.6_*.orig.tar.*' 'libpng-*')
cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
build_lib "$png" png "-I/usr/$t/include" "${png_objects[@]}"
cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$out/include/"

fetch libdivsufsort libdivsufsort-dev 'libdivsufsort_*.orig.tar.*'
dss=$(unpack 'libdivsufsort_*.orig.tar.*' 'libdivsufsort-*')
# The header as Debian's build configures it: 32-bit indexes, no export attribute.
sed -e 's/@W64BIT@//g' -e 's/@INCFILE@/#include <inttypes.h>/' \
    -e 's/@DIVSUFSORT_EXPORT@//' -e 's/@DIVSUFSORT_IMPORT@//' \
    -e 's/@SAUCHAR_TYPE@/uint8_t/' -e 's/@SAINT32_TYPE@/int32_t/' -e 's/@SAINDEX_TYPE@/int32_t/' \
    -e 's/@SAINT_PRId@/PRId32/' -e 's/@SAINDEX_PRId@/PRId32/' \
    "$dss/include/divsufsort.h.cmake" > "$out/include/divsufsort.h"
cat > "$dss/include/config.h" <<'EOF'
#define HAVE_INTTYPES_H 1
#define HAVE_STDDEF_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_MEMORY_H 1
#define HAVE_SYS_TYPES_H 1
#define INLINE inline
#define PROJECT_VERSION_FULL "2.0.1"
EOF
build_lib "$dss/lib" divsufsort "-DHAVE_CONFIG_H=1 -I$dss/include -I$out/include" "${divsufsort_objects[@]}"

fetch nettle nettle-dev 'nettle_*.orig.tar.*'
nt=$(unpack 'nettle_*.orig.tar.*' 'nettle-*')
: > "$nt/config.h"  # no assembly, no fat binary: the portable C
build_lib "$nt" nettle "-DHAVE_CONFIG_H=1 -I$nt" "${nettle_objects[@]}"
mkdir -p "$out/include/nettle"
cp "$nt/sha2.h" "$nt/nettle-types.h" "$out/include/nettle/"

fetch libdeflate libdeflate-dev 'libdeflate_*.orig.tar.*'
ld=$(unpack 'libdeflate_*.orig.tar.*' 'libdeflate-*')
build_lib "$ld/lib" deflate "-I$ld" "${deflate_objects[@]}"
cp "$ld/libdeflate.h" "$out/include/"

fetch xz-utils liblzma-dev 'xz-utils_*.orig.tar.*'
xz=$(unpack 'xz-utils_*.orig.tar.*' 'xz-*')
# Debian's patches, as the native library has them (none changes what the encoder writes).
debian_tar=$(compgen -G "$work/xz-utils_*.debian.tar.*" | head -n 1 || true)
if [ -n "$debian_tar" ]; then
  tar -xf "$debian_tar" -C "$xz"
  while read -r p; do
    [ -n "$p" ] && patch -d "$xz" -p1 -s < "$xz/debian/patches/$p"
  done < "$xz/debian/patches/series"
fi
lz="$xz/src/liblzma"
printf '%s\n' '#define HAVE_STDBOOL_H 1' '#define HAVE__BOOL 1' '#define HAVE_STDINT_H 1' \
  '#define HAVE_INTTYPES_H 1' '#define SIZEOF_SIZE_T 8' '#define HAVE_CHECK_CRC32 1' \
  '#define HAVE_ENCODER_LZMA1 1' '#define HAVE_DECODER_LZMA1 1' '#define HAVE_MF_HC3 1' \
  '#define HAVE_MF_HC4 1' '#define HAVE_MF_BT2 1' '#define HAVE_MF_BT3 1' '#define HAVE_MF_BT4 1' \
  '#define PACKAGE "xz"' '#define PACKAGE_NAME "XZ Utils"' '#define PACKAGE_URL ""' \
  '#define ASSUME_RAM 128' > "$lz/config.h"
build_lib "$lz" lzma "-DHAVE_CONFIG_H -DLZMA_API_STATIC -I$lz -I$lz/api -I$lz/common -I$lz/check -I$lz/lz -I$lz/rangecoder -I$lz/lzma -I$xz/src/common" "${lzma_objects[@]}"
cp "$lz/api/lzma.h" "$out/include/"
cp -r "$lz/api/lzma" "$out/include/"

cp -r /usr/include/toml++ "$out/include/"

echo "$stamp_text" > "$stamp"
echo "setup: built the builder's libraries for x86_64 mingw in $out"
