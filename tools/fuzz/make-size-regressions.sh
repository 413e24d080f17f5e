#!/usr/bin/env bash
# Writes the size regressions into tests/fuzz/regressions: for every JPEG,
# PNG and BMP variant that SOIL refuses but the second decoder (GdkPixbuf with
# libjpeg-turbo and libpng) reads, a file of a few hundred bytes whose header
# declares a size past the limits (more than 2^26 pixels, or a side past
# 16384). Each must be refused by the image check before any decoder runs.
# The bases are tiny images made here (cjpeg from libjpeg-turbo-progs, and
# ImageMagick) or the variant samples of make-samples.sh; only their size
# fields are rewritten (with a fresh CRC for PNG's header chunk).
#   tools/fuzz/make-size-regressions.sh [output dir]   (default tests/fuzz/regressions)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-tests/fuzz/regressions}
samples=tests/fuzz/samples
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

be16() { printf "\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
be32() { be16 $(($1 >> 16 & 65535)); be16 $(($1 & 65535)); }
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
# poke FILE OFFSET: standard input overwrites the file's bytes from OFFSET on.
poke() { dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# Byte offset of the first match of a byte pattern (grep -P syntax).
offset() { LC_ALL=C grep -obUaP "$2" "$1" | head -n 1 | cut -d: -f1; }

# JPEG: the first start-of-frame marker holds precision, height, width.
jpeg() { # base marker-pattern width height name
  cp "$1" "$out/$5"
  local at
  at=$(offset "$out/$5" "$2")
  { be16 "$4"; be16 "$3"; } | poke "$out/$5" $((at + 5))
}
convert -size 16x16 gradient:orange-navy -depth 8 "$tmp/base.ppm"
# Quality 1 needs quantisation steps above 255: 16-bit tables and an extended
# (SOF1) frame. The issue's file is the same with its frame marked baseline.
cjpeg -quality 1 "$tmp/base.ppm" > "$tmp/q16.jpg" 2>/dev/null
jpeg "$tmp/q16.jpg" '\xff\xc1' 9000 9000 jpeg-16bit-quant-extended-9000x9000.jpg
cp "$tmp/q16.jpg" "$tmp/q16-baseline.jpg"
printf '\xc0' | poke "$tmp/q16-baseline.jpg" $(($(offset "$tmp/q16.jpg" '\xff\xc1') + 1))
jpeg "$tmp/q16-baseline.jpg" '\xff\xc0' 9000 9000 jpeg-16bit-quant-baseline-9000x9000.jpg
jpeg "$tmp/q16-baseline.jpg" '\xff\xc0' 30000 30000 jpeg-16bit-quant-baseline-30000x30000.jpg
cjpeg -progressive "$tmp/base.ppm" > "$tmp/progressive.jpg"
jpeg "$tmp/progressive.jpg" '\xff\xc2' 16385 16 jpeg-progressive-16385x16.jpg
cjpeg -arithmetic "$tmp/base.ppm" > "$tmp/arithmetic.jpg"
jpeg "$tmp/arithmetic.jpg" '\xff\xc9' 9000 9000 jpeg-arithmetic-9000x9000.jpg
cjpeg -arithmetic -progressive "$tmp/base.ppm" > "$tmp/arithmetic-progressive.jpg"
jpeg "$tmp/arithmetic-progressive.jpg" '\xff\xca' 65500 65500 jpeg-arithmetic-progressive-65500x65500.jpg
# Four components (CMYK, Adobe marker): SOIL reads one or three.
convert "$tmp/base.ppm" -colorspace CMYK -quality 90 "$tmp/cmyk.jpg"
jpeg "$tmp/cmyk.jpg" '\xff\xc0' 9000 9000 jpeg-cmyk-9000x9000.jpg

# PNG: width and height open the header chunk, whose CRC covers its type and data.
png() { # base width height name
  cp "$1" "$out/$4"
  { be32 "$2"; be32 "$3"; } | poke "$out/$4" 16
  local crc
  crc=$(perl -MCompress::Zlib -e 'local $/; open(my $f, "<:raw", $ARGV[0]) or die;
    my $d = <$f>; print crc32(substr($d, 12, 17))' "$out/$4")
  be32 "$crc" | poke "$out/$4" 29
}
png "$samples/variant-16bit.png" 9000 9000 png-16bit-9000x9000.png
png "$samples/variant-16bit-alpha.png" 16 16385 png-16bit-alpha-16x16385.png
png "$samples/variant-interlaced.png" 9000 9000 png-interlaced-9000x9000.png
png "$samples/variant-1bit.png" 1000000 1000000 png-1bit-palette-1000000x1000000.png
png "$samples/variant-2bit.png" 9000 9000 png-2bit-palette-9000x9000.png
convert "$tmp/base.ppm" -colorspace Gray -define png:bit-depth=4 -define png:color-type=0 "$tmp/grey4.png"
png "$tmp/grey4.png" 9000 9000 png-4bit-grey-9000x9000.png
convert "$tmp/base.ppm" -colorspace Gray -alpha set -depth 16 -define png:color-type=4 "$tmp/grey-alpha16.png"
png "$tmp/grey-alpha16.png" 30000 30000 png-16bit-grey-alpha-30000x30000.png

# BMP: signed 32-bit width and height after the info header's size; a
# negative height stores the rows from the top down.
bmp() { # base width height name
  cp "$1" "$out/$4"
  { le32 "$2"; le32 "$3"; } | poke "$out/$4" 18
}
convert "$tmp/base.ppm" "BMP:$tmp/v5.bmp"
bmp "$tmp/v5.bmp" 9000 9000 bmp-v5-header-9000x9000.bmp
bmp "$tmp/v5.bmp" 9000 $((-9000 & 0xFFFFFFFF)) bmp-v5-top-down-9000x-9000.bmp
bmp "$samples/variant-masks-alpha.bmp" 16385 16 bmp-colour-masks-alpha-16385x16.bmp
bmp "$samples/variant-565.bmp" 16385 1 bmp-565-16385x1.bmp
bmp "$samples/variant-v5-4bit.bmp" 9000 9000 bmp-v5-4bit-9000x9000.bmp
bmp "$samples/variant-1bit.bmp" 9000 9000 bmp-1bit-9000x9000.bmp
bmp "$samples/variant-rle8.bmp" 9000 9000 bmp-rle8-9000x9000.bmp
bmp "$samples/variant-rle4.bmp" 9000 9000 bmp-rle4-9000x9000.bmp
