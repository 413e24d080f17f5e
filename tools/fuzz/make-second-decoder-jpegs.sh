#!/usr/bin/env bash
# Writes two 64 x 48 JPEGs that SOIL fails on without a reason of its own and
# the second decoder reads, into tests/render/data: one arithmetic-coded, one
# with a DNL marker (which only restates the height) after its scan. Both
# hold the same four quadrants (red, green / blue, near white), which
# quadrants-64x48.png stores losslessly as the reference. cjpeg is not
# needed: a few lines against libjpeg-turbo (libjpeg-turbo's dev package)
# encode, since the arithmetic coder is a flag of its compressor.
#   tools/fuzz/make-second-decoder-jpegs.sh [output dir]   (default tests/render/data)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-tests/render/data}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/encode.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>
/* encode WIDTH HEIGHT ARITHMETIC: RGB bytes on standard input, JPEG out. */
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    const int w = atoi(argv[1]), h = atoi(argv[2]);
    unsigned char* rgb = malloc((size_t)w * h * 3);
    if (rgb == NULL || fread(rgb, 3, (size_t)w * h, stdin) != (size_t)w * h) return 1;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, stdout);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    /* No chroma subsampling, so that the colours stay near the reference's. */
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    c.arith_code = atoi(argv[3]) != 0;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        JSAMPROW row = rgb + (size_t)y * w * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return 0;
}
C
cc -O1 -o "$tmp/encode" "$tmp/encode.c" -ljpeg

convert -size 32x24 xc:'#e02020' -size 32x24 xc:'#20c020' +append \
  \( -size 32x24 xc:'#2020e0' -size 32x24 xc:'#f0f0f0' +append \) -append \
  -depth 8 "rgb:$tmp/quadrants.rgb"
convert -size 64x48 -depth 8 "rgb:$tmp/quadrants.rgb" -strip "PNG24:$out/quadrants-64x48.png"
"$tmp/encode" 64 48 1 < "$tmp/quadrants.rgb" > "$out/arithmetic-64x48.jpg"
"$tmp/encode" 64 48 0 < "$tmp/quadrants.rgb" > "$tmp/baseline.jpg"
# DNL (FF DC, length 4, height 48) just before the end-of-image marker.
size=$(stat -c %s "$tmp/baseline.jpg")
{ head -c $((size - 2)) "$tmp/baseline.jpg"; printf '\xff\xdc\x00\x04\x00\x30\xff\xd9'; } \
  > "$out/dnl-marker-64x48.jpg"
