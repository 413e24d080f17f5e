#!/usr/bin/env bash
# Draws Veldrune's default cloth texture, a 256x256 knotted carpet: a navy
# frame with an ivory zigzag band, a red field strewn with gold dots, a
# stepped central medallion and navy corner pieces. Every knot (4x4 pixels)
# is shaded like a raised tuft, and a fixed-seed noise gives each knot and
# each row band its own slight shade, as in a hand-dyed rug.
#   tools/make-carpet-texture.sh [output.jpg]   (default assets/20-carpet-texture.jpg)
# The output is a baseline (non-progressive) JPEG with power-of-two sides, so
# the image loader takes it as it is. Same ImageMagick, same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/20-carpet-texture.jpg}
size=256
knot=4

# Region of the pattern at pixel (i, j): 0 navy, 1 ivory, 2 gold, 3 dark
# gold, 5 red. Distances are measured from the centre in pixels; sq is the
# square (frame) distance, dm the diamond (medallion) distance. (Single
# letters such as r, m, y, k name colour channels inside -fx.)
region='px=i-127.5; py=j-127.5; ax=abs(px); ay=abs(py); sq=max(ax,ay); dm=ax+ay;
  zzg=abs((i+j)%16-8)<2 || abs((i-j+256)%16-8)<2;
  spk=abs(i%16-8)+abs(j%16-8)<3;
  rg = sq>=120 ? 0 : sq>=112 ? (zzg ? 0 : 1) : sq>=108 ? 2 :
  dm<24 ? 3 : dm<44 ? 1 : dm<64 ? 0 : dm<68 ? 2 :
  (216-ax-ay)<40 ? 0 : spk ? 2 : 5;'

# One channel of the palette, picked by region; values 0..1.
channel() {
  local navy=$1 ivory=$2 gold=$3 darkgold=$4 red=$5
  echo "$region rg==0 ? $navy : rg==1 ? $ivory : rg==2 ? $gold : rg==3 ? $darkgold : $red"
}

# Tuft shading: bright in the middle of a knot, darker at its edges; odd
# knots of a checkerboard slightly darker, like alternating warp and weft.
tuft="0.78 + 0.22*sin(pi*(i%$knot+0.5)/$knot)*sin(pi*(j%$knot+0.5)/$knot)
  - 0.04*((floor(i/$knot)+floor(j/$knot))%2)"
# Abrash: slow shade changes from row band to row band of the weave.
abrash="1 + 0.05*sin(j/11) + 0.03*sin(j/3.7 + 1)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size ${size}x${size} xc:black \
  \( +clone -fx "$(channel 0.12 0.88 0.78 0.70 0.60)" \) \
  \( +clone -fx "$(channel 0.16 0.82 0.58 0.47 0.12)" \) \
  \( +clone -fx "$(channel 0.36 0.68 0.22 0.16 0.14)" \) \
  -delete 0 -combine "$tmp/pattern.png"

# Per-knot colour variation: fixed-seed noise sampled once per knot.
convert -size $((size / knot))x$((size / knot)) xc:gray50 -seed 20 \
  -attenuate 0.6 +noise Uniform -colorspace Gray \
  -scale ${size}x${size} "$tmp/variation.png"

convert "$tmp/pattern.png" "$tmp/variation.png" \
  -fx "u * ($tuft) * ($abrash) * (0.92 + 0.16*v.r)" \
  -strip -interlace none -sampling-factor 1x1 -quality 90 "$out"
echo "wrote $out"
