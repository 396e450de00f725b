#!/usr/bin/env bash
# make-bench-images.sh PHOTO.jpg OUTDIR: makes the PNG benchmark set from any photograph of
# at least 2000 x 1000 pixels with ImageMagick: a 6000 x 4000 RGB and RGBA "photograph" (the
# photo mirrored into tiles, with a little noise so that no tile repeats), a 4000 x 3000 16-bit
# RGB one, a 4000 x 3000 Adam7 one and a 2560 x 1440 palette screenshot.
set -euo pipefail
photo=$1
out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export MAGICK_THREAD_LIMIT=1

convert "$photo" -resize '2000x1072!' "$tmp/p.miff"
convert "$tmp/p.miff" \( "$tmp/p.miff" -flop \) +append "$tmp/top.miff"
convert "$tmp/p.miff" -flip \( "$tmp/p.miff" -flip -flop \) +append "$tmp/bottom.miff"
convert "$tmp/top.miff" "$tmp/bottom.miff" -append "$tmp/quad.miff"
convert "$tmp/quad.miff" \( "$tmp/quad.miff" -flop \) +append "$tmp/half.miff"
convert "$tmp/half.miff" \( "$tmp/half.miff" -flip \) -append -crop 6000x4000+0+0 +repage \
    -attenuate 0.4 +noise Gaussian "$tmp/photo.miff"

convert "$tmp/photo.miff" -depth 8 PNG24:"$out/rgb24.png"
convert "$tmp/photo.miff" \( -size 4000x6000 gradient: -rotate 90 \) -alpha off \
    -compose CopyOpacity -composite PNG32:"$out/rgba32.png"
convert "$tmp/photo.miff" -crop 4000x3000+1000+500 +repage -depth 16 -attenuate 0.3 \
    +noise Gaussian PNG48:"$out/rgb48.png"
convert "$tmp/photo.miff" -crop 4000x3000+0+0 +repage -interlace PNG PNG24:"$out/adam7.png"

# A desktop-like screenshot: windows of text on a flat background and a photo, 256 colours.
draw=$(python3 - <<'PY'
import random
random.seed(4)
print("fill '#dfe3e8' rectangle 0,0 2560,1440")
for _ in range(6):
    x, y = random.randint(0, 1800), random.randint(0, 900)
    w, h = random.randint(500, 900), random.randint(300, 600)
    print(f"fill '#ffffff' stroke '#8a8f99' rectangle {x},{y} {x+w},{y+h}")
    print(f"stroke none fill '#3b6fb6' rectangle {x},{y} {x+w},{y+28}")
    for i in range(h // 22 - 2):
        text = ''.join(random.choice('abcdefghijklmnopqrstuvwxyz    ') for _ in range(random.randint(20, 70)))
        colour = random.choice(['202020', '303a50', '7a1f1f', '1f5a2a'])
        print(f"fill '#{colour}' font-size 15 text {x+10},{y+52+i*22} '{text}'")
print("fill '#2d2d30' rectangle 0,1400 2560,1440")
PY
)
convert -size 2560x1440 xc:white -draw "$draw" \( "$tmp/photo.miff" -resize 640x427 \) \
    -geometry +1800+900 -composite +dither -colors 256 PNG8:"$out/palette8.png"
ls -l "$out"
