#!/usr/bin/env bash
# Writes the small sample images used by the image-check tests and as the
# fuzzer's seed corpus: one per format and variant SOIL decodes, 24 x 16
# pixels, drawn by ImageMagick (the DDS, which ImageMagick would not write in
# the form wanted, is written byte by byte).
#   tools/fuzz/make-samples.sh [output dir]   (default tests/fuzz/samples)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-tests/fuzz/samples}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A colour picture with every channel varying, 8 bits per sample.
convert -size 24x16 gradient:orange-navy -depth 8 "$tmp/base.png"
src="$tmp/base.png"
convert "$src" -strip -quality 90 "$out/colour.jpg"
convert "$src" -strip -colorspace Gray -quality 90 "$out/grey.jpg"
convert "$src" -strip -type TrueColor "PNG24:$out/rgb.png"
convert "$src" -strip -alpha set -channel A -evaluate set 60% +channel "PNG32:$out/rgba.png"
convert "$src" -strip -colors 16 "PNG8:$out/palette.png"
convert "$src" -strip -colorspace Gray -depth 8 -define png:color-type=0 -define png:bit-depth=8 "$out/grey.png"
convert "$src" -strip -type TrueColor -compress None "$out/truecolour.tga"
convert "$src" -strip -type TrueColor -compress RLE "$out/rle.tga"
convert "$src" -strip -colors 16 -type Palette -compress None "$out/palette.tga"
convert "$src" -strip -type TrueColor "BMP3:$out/bmp3.bmp"
convert "$src" -strip -colors 16 -type Palette "BMP3:$out/palette.bmp"
convert "$src" -strip -type TrueColor -compress None "$out/raw.psd"
convert "$src" -strip -type TrueColor -compress RLE "$out/rle.psd"
convert "$src" -strip "$out/radiance.hdr"

# DDS: 8 x 4 pixels of DXT1 (two blocks), no mipmaps. Header fields are
# little-endian: magic, size 124, flags CAPS|HEIGHT|WIDTH|PIXELFORMAT, height,
# width, then the pixel format at byte 76 (size 32, flag FOURCC, "DXT1") and
# the caps at byte 108 (TEXTURE).
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
zeros() { head -c "$1" /dev/zero; }
{
  printf 'DDS '; le32 124; le32 $((0x1007)); le32 4; le32 8; le32 0; le32 0; le32 0
  zeros 44
  le32 32; le32 4; printf 'DXT1'; zeros 20
  le32 $((0x1000)); zeros 16
  # Block 1: red/blue end points, mixed indices; block 2: white/black, all index 1.
  printf '\x00\xf8\x1f\x00\xe4\xe4\x1b\x1b'
  printf '\xff\xff\x00\x00\x55\x55\x55\x55'
} > "$out/dxt1.dds"
