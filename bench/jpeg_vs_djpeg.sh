#!/usr/bin/env bash
# quvel-decode --bench against djpeg -dct fast -scale 1/2 on one 6000 x 4000 JPEG, same run.
# Usage: bench/jpeg_vs_djpeg.sh BUILD_DIR [RUNS]   (needs cjpeg/djpeg: libjpeg-turbo-progs)
set -euo pipefail
build=${1:?build folder}
runs=${2:-15}
tool="$build/tools/quvel-decode"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 6000 x 4000 photograph-like picture: smooth gradients plus noise, quality 90.
python3 - "$work/in.ppm" <<'PY'
import random, sys
w, h = 6000, 4000
random.seed(1)
noise = bytes(random.randrange(0, 24) for _ in range(w * 3 + 7919))
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        base = bytearray(((x * 255 // w + y * 255 // h) // 2 + (x // 3) % 7) & 255 for x in range(w * 3))
        o = (y * 131) % 7919
        f.write(bytes((b + n) & 255 for b, n in zip(base, noise[o:o + w * 3])))
PY
cjpeg -quality 90 -outfile "$work/big.jpg" "$work/in.ppm"
rm "$work/in.ppm"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

djpeg -dct fast -scale 1/2 -outfile /dev/null "$work/big.jpg"  # warm the page cache
"$tool" --bench "$runs" --screen 1920x1080 "$work/big.jpg" | tee "$work/ours.txt"
ours=$(tail -1 "$work/ours.txt")
theirs=$(for _ in $(seq "$runs"); do
    s=$(date +%s%N)
    djpeg -dct fast -scale 1/2 -outfile /dev/null "$work/big.jpg"
    e=$(date +%s%N)
    echo "scale=3; ($e - $s) / 1000000" | bc
done | median)
echo "quvel-decode median ms: $ours"
echo "djpeg        median ms: $theirs"
echo "ratio (quvel / djpeg):  $(echo "scale=3; $ours / $theirs" | bc)"
