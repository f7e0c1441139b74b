#!/usr/bin/env bash
# Draws ferry.ico, the installer's icon (a white sailing boat on a blue gradient), with
# ImageMagick: 32 x 32 in 16 colours and 16 x 16, about 2 KB.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 32x32 gradient:'#2a6fd6'-'#0b2a66' \
  \( -size 32x32 xc:none -fill white -draw "polygon 5,20 27,20 23,26 9,26" \
     -draw "rectangle 14,8 16,19" -draw "polygon 17,8 25,17 17,17" \) -composite \
  -colors 16 -type Palette -depth 4 -define icon:auto-resize=32,16 ferry.ico
