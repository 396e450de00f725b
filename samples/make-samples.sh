#!/usr/bin/env bash
# Rebuilds the sample pictures with ImageMagick (apt-get install imagemagick). The pictures are
# drawn here from gradients and shapes, so they carry no third-party content.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 640x427 gradient:'#1e3c72-#f2a65a' -fill '#ffffff80' -draw 'circle 320,213 320,120' \
    -quality 88 01-sunset.jpg
convert -size 320x240 radial-gradient:'#7fd3ff-#0b3d91' -fill '#ffd400' \
    -draw 'polygon 160,40 190,130 280,130 205,180 235,225 160,195 85,225 115,180 40,130 130,130' \
    -depth 8 02-star.png
convert -size 200x200 xc:none -fill '#3cb371c0' -draw 'roundrectangle 20,20 180,180 30,30' \
    03-translucent.png
convert -size 300x200 plasma:fractal -seed 7 BMP3:04-plasma.bmp
convert -delay 30 -loop 0 -size 120x120 \
    \( xc:'#202040' -fill '#ff5050' -draw 'circle 60,60 60,20' \) \
    \( xc:'#202040' -fill '#50ff50' -draw 'circle 60,60 60,30' \) \
    \( xc:'#202040' -fill '#5050ff' -draw 'circle 60,60 60,40' \) 05-pulse.gif
convert -size 32x32 xc:none -fill '#e04040' -draw 'circle 16,16 16,3' 06-dot.ico
convert -size 256x160 gradient:'#004400-#ccffcc' -depth 8 -compress lzw 07-field.tif
