#!/usr/bin/env bash
# Draws the Hello installer's pictures with ImageMagick. The committed files are its
# output; run it again after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")"
# Side pane of the Welcome and End pages: 164 x 300 (the frame above the button bar).
convert -size 164x300 gradient:'#2f7f6f'-'#0c2530' \
  -fill '#f4d98a' -draw 'circle 82,96 82,62' \
  -fill '#1f5f55' -draw 'polygon 0,300 0,230 40,205 82,225 124,198 164,220 164,300' \
  -fill '#143f40' -draw 'polygon 0,300 0,260 56,240 110,262 164,246 164,300' \
  -alpha off -depth 8 -strip side.png
# Banner picture of the other pages: 40 x 40, an 8-bit BMP with a 40-byte header.
convert -size 40x40 xc:white -fill '#2f7f6f' -draw 'circle 20,20 20,3' \
  -fill '#f4d98a' -draw 'circle 20,20 20,11' -colors 16 -type Palette -compress none \
  BMP3:banner.bmp
# Background emblem at the screen's bottom right, on the gradient's black bottom.
convert -size 220x70 xc:black -fill none -stroke '#2f7f6f' -strokewidth 6 \
  -draw 'bezier 10,50 60,10 110,60 160,20' -draw 'bezier 60,60 110,20 160,70 210,30' \
  -alpha off -depth 8 -strip emblem.png
