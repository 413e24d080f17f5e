#!/usr/bin/env bash
# Peak resident memory of one texture load for each image in a folder, and
# of the same program loading a 6 x 3 image (the baseline: GL context,
# driver threads, libraries), as /usr/bin/time -v reports it. Needs $DISPLAY
# and a build with -DVELDRUNE_BUILD_BENCH=ON.
#   tools/measure-load-peak.sh BUILD_DIR FOLDER
#   (FOLDER as veldrune-load-peak-images writes it:
#    BUILD_DIR/bench/veldrune-load-peak-images FOLDER)
# Prints one line a file: name, peak KB, peak less baseline KB, 2 x w x h x 4
# bytes in KB (w x h as ImageMagick's identify reads it when it can, else
# 16384 x 4096).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1
folder=$2
peak() {
    /usr/bin/time -v "$build/bench/veldrune-load-peak" "$1" 2>&1 >/dev/null |
        awk '/Maximum resident set size/ { print $6 }'
}
base=$(peak "$root/tests/render/data/green-6x3.png")
printf '%-24s %10s %10s %10s\n' file peak_kb less_base bound_kb
printf '%-24s %10s\n' baseline "$base"
for file in "$folder"/*; do
    size=$(identify -format '%w %h' "$file[0]" 2>/dev/null || echo "16384 4096")
    read -r w h <<<"$size"
    kb=$(peak "$file")
    printf '%-24s %10s %10s %10s\n' "$(basename "$file")" "$kb" $((kb - base)) $((2 * w * h * 4 / 1024))
done
