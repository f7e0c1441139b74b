#!/usr/bin/env bash
# Draws ferry.ico, the installer's icon (a white sailing boat on a blue gradient), with
# ImageMagick: 32 x 32 and 16 x 16, each in 16 colours of its own, about 1 KB. (The
# 16 x 16 that ImageMagick resizes from the 32 x 32 has 146 colours: 32 bits a pixel,
# 1,128 bytes; in 16 colours it looks the same in 296.)
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 32x32 gradient:'#2a6fd6'-'#0b2a66' \
  \( -size 32x32 xc:none -fill white -draw "polygon 5,20 27,20 23,26 9,26" \
     -draw "rectangle 14,8 16,19" -draw "polygon 17,8 25,17 17,17" \) -composite \
  -colors 16 -type Palette -depth 4 -define icon:auto-resize=32,16 "$work/both.ico"
convert "$work/both.ico[1]" -dither None -colors 16 "$work/small.png"
convert "$work/both.ico[0]" "$work/small.png" -type Palette "$work/small.ico"
# The 32 x 32 of the first file (the second one re-encodes it), the 16 x 16 of the second.
python3 - "$work/both.ico" "$work/small.ico" <<'PY'
import struct, sys
def image(path, index):
    data = open(path, "rb").read()
    entry = data[6 + 16 * index:22 + 16 * index]
    size, offset = struct.unpack("<II", entry[8:16])
    return entry[:8], data[offset:offset + size]
chosen = [image(sys.argv[1], 0), image(sys.argv[2], 1)]
head, body = struct.pack("<HHH", 0, 1, len(chosen)), b""
for entry, pixels in chosen:
    head += entry + struct.pack("<II", len(pixels), 6 + 16 * len(chosen) + len(body))
    body += pixels
open("ferry.ico", "wb").write(head + body)
PY
