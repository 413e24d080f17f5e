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
# With alpha, uncompressed: the variants our own decoders read in SOIL's place.
convert "$src" -strip -alpha set -channel A -evaluate set 60% +channel "$tmp/alpha.png"
convert "$tmp/alpha.png" -compress None "$out/alpha.psd"
convert "$tmp/alpha.png" -compress None "$out/alpha.tga"
convert "$tmp/alpha.png" -define dds:compression=none -define dds:mipmaps=0 "$out/alpha.dds"
convert "$src" -define dds:compression=none -define dds:mipmaps=0 "$out/rgb.dds"
convert "$src" -strip "$out/radiance.hdr"

# Variants SOIL refuses, which the second decoder reads, beside 8-bit PNGs of
# the same pictures that SOIL reads. The pictures hold only colours every
# variant stores exactly (0 or 255 per channel): 32 x 32 quadrants, red and
# green over white and blue; the same at 50 % opacity; and red in the top
# left quadrant over blue for 1 bit a pixel.
convert -size 32x32 xc:blue -fill red -draw "rectangle 0,0 15,15" -fill lime \
  -draw "rectangle 16,0 31,15" -fill white -draw "rectangle 0,16 15,31" "$tmp/quadrants.png"
quad="$tmp/quadrants.png"
convert -size 32x32 xc:blue -fill red -draw "rectangle 0,0 15,15" "$tmp/two.png"
convert "$quad" -strip "PNG24:$out/quadrants.png"
convert "$quad" -strip -alpha set -channel A -evaluate set 50% +channel "PNG32:$out/quadrants-alpha.png"
convert "$tmp/two.png" -strip "PNG24:$out/two-colour.png"
convert -size 32x32 xc:red -strip "PNG24:$out/red.png"
convert "$quad" -strip -interlace JPEG -quality 95 "$out/variant-progressive.jpg"
convert "$quad" -strip -depth 16 "PNG48:$out/variant-16bit.png"
convert "$quad" -strip -alpha set -channel A -evaluate set 50% +channel -depth 16 "PNG64:$out/variant-16bit-alpha.png"
convert "$quad" -strip -interlace PNG "PNG24:$out/variant-interlaced.png"
# ImageMagick's plain red: 1 bit a pixel with a palette.
convert -size 32x32 xc:red -strip "$out/variant-red-1bit.png"
convert "$tmp/two.png" -strip "$out/variant-1bit.png"
convert "$quad" -strip "$out/variant-2bit.png"
convert "$quad" -strip -define png:bit-depth=4 -define png:color-type=3 "$out/variant-4bit.png"
# BMP version 5 headers: 32 bits with alpha and colour masks, 16 bits in
# 5-6-5 masks, 4 bits with a palette; version 3: 1 bit, 8-bit run-length.
# (SOIL reads the version 4 file made below: it stays on SOIL's path.)
convert "$quad" -strip -alpha set -channel A -evaluate set 50% +channel "$out/variant-masks-alpha.bmp"
convert "$quad" -strip -type TrueColor -define bmp:subtype=RGB565 "$out/variant-565.bmp"
convert "$quad" -strip "$out/variant-v5-4bit.bmp"
convert "$tmp/two.png" -strip -colors 2 -depth 1 "BMP3:$out/variant-1bit.bmp"
convert "$quad" -strip -compress RLE "BMP3:$out/variant-rle8.bmp"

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

# BMP version 4 (108-byte header) with alpha and colour masks: the version 5
# file less the 16 bytes of colour profile fields that end its header, with
# the file size and pixel offset moved back to match.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
u32at() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
v5="$out/variant-masks-alpha.bmp"
{
  printf 'BM'; le32 $(($(u32at "$v5" 2) - 16)); zeros 4; le32 $(($(u32at "$v5" 10) - 16)); le32 108
  head -c 122 "$v5" | tail -c 104
  tail -c +139 "$v5"
} > "$out/variant-v4-masks-alpha.bmp"

# 4-bit run-length BMP (ImageMagick writes none): the quadrants, rows from
# the bottom; each row two runs of 16 pixels then end of line, and an end of
# bitmap. Palette: 0 red, 1 green, 2 white, 3 blue (blue, green, red, 0).
{
  data=$((32 * 6 + 2))
  printf 'BM'; le32 $((14 + 40 + 16 + data)); zeros 4; le32 $((14 + 40 + 16))
  le32 40; le32 32; le32 32; le16 1; le16 4; le32 2; le32 "$data"; le32 2835; le32 2835; le32 4; le32 4
  printf '\x00\x00\xff\x00\x00\xff\x00\x00\xff\xff\xff\x00\xff\x00\x00\x00'
  for row in $(seq 16); do printf '\x10\x22\x10\x33\x00\x00'; done
  for row in $(seq 16); do printf '\x10\x00\x10\x11\x00\x00'; done
  printf '\x00\x01'
} > "$out/variant-rle4.bmp"
