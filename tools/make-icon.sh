#!/usr/bin/env bash
# Draws Veldrune's application icon from its own default texture: the carpet
# hanging from its top edge in soft folds, with the yellow ball in front of
# its lower corner, on a transparent ground. Writes the sizes a desktop's
# hicolor theme looks for.
#   tools/make-icon.sh [output-folder]   (default desktop/icons)
# writes OUTPUT/<N>/veldrune.png for N in 16 32 48 64 128 256: 8-bit RGBA
# (PNG32), which every icon reader takes, the program's own included (it
# builds its window icon from the small ones). PNG time chunks are left out,
# so the same ImageMagick gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-desktop/icons}
carpet=assets/20-carpet-texture.jpg
size=256

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The cloth: the carpet squeezed into a trapezium (narrower at the top, as if
# seen slightly from below), then folds: each column moves up or down along a
# sine of 6 px amplitude and 64 px wavelength.
convert "$carpet" -resize 176x176! -alpha set -background none -virtual-pixel transparent \
  -distort Perspective '0,0 44,24 175,0 212,24 0,175 22,206 175,175 234,206' \
  -wave 6x64 "$tmp/cloth.png"

# The ball: a yellow disc of radius 60 px lit from the upper left (the
# gradient's bright centre rolled towards the light).
convert -size 120x120 xc:none -fill white -draw 'circle 59.5,59.5 59.5,2' "$tmp/disc.png"
convert -size 120x120 radial-gradient:'#fff4a0'-'#9a7400' -roll -22-24 \
  "$tmp/disc.png" -alpha off -compose CopyOpacity -composite "$tmp/ball.png"

convert -size ${size}x${size} xc:none \
  "$tmp/cloth.png" -geometry +0+0 -composite \
  "$tmp/ball.png" -geometry +118+126 -composite "$tmp/icon.png"

for n in 16 32 48 64 128 256; do
  mkdir -p "$out/$n"
  convert "$tmp/icon.png" -filter Lanczos -resize ${n}x${n} -strip \
    -define png:exclude-chunks=date,time "PNG32:$out/$n/veldrune.png"
done
echo "wrote $out/{16,32,48,64,128,256}/veldrune.png"
