#!/usr/bin/env bash
# A replay's --video against ffmpeg alone, in one run: records an idle
# session of SECONDS (default 1) on a private Xvfb, with one rotation at its
# start; renders every frame it drew once at SIZE (default 1920x1080) as PNG
# files and makes them raw RGB (6 MB a frame at 1920x1080); then, ROUNDS
# times (default 3) and alternating so that a change of machine load hits
# both alike, replays it with --size SIZE --video --every-frame (so that
# every frame drawn is encoded, and the replay's rate is the video's) and
# has ffmpeg alone encode the raw frames with the program's own arguments
# (veldrune-video-alone). Prints each round's frames a second, the medians
# and their ratio (ours over ffmpeg alone).
#   bench/video_pace.sh VELDRUNE VIDEO_ALONE [SECONDS] [ROUNDS] [SIZE]
# Run it from a folder holding 20-carpet-texture.jpg (assets/).
set -euo pipefail
veldrune=$(realpath "$1")
alone=$(realpath "$2")
seconds=${3:-1}
rounds=${4:-3}
size=${5:-1920x1080}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/live/lib.sh"
source "$here/record_lib.sh"
live_begin

bench_record_session "$veldrune" "$tmp/bench.vrec" "$seconds"
frames=$(grep -c '^frame ' "$tmp/bench.vrec")
echo "recorded: $frames frames; rendered at $size"

"$veldrune" --replay "$tmp/bench.vrec" -geometry +0+0 --size "$size" --every-frame --frames "$tmp/frames" \
  >/dev/null 2>&1
ffmpeg -hide_banner -loglevel error -nostdin -i "$tmp/frames/frame-%06d.png" -f rawvideo \
  -pix_fmt rgb24 "$tmp/frames.rgb"
rm -rf "$tmp/frames"

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ours=()
theirs=()
for ((round = 1; round <= rounds; round++)); do
  rm -f "$tmp/ours.mp4" "$tmp/alone.mp4"
  ours+=("$("$veldrune" --replay "$tmp/bench.vrec" -geometry +0+0 --size "$size" \
    --every-frame --video "$tmp/ours.mp4" 2>&1 >/dev/null | sed -n 's/.*(\([0-9.]*\) frames\/s).*/\1/p')")
  theirs+=("$("$alone" "$tmp/frames.rgb" "${size%x*}" "${size#*x}" 60 "$tmp/alone.mp4" |
    sed -n 's/.*(\([0-9.]*\) frames\/s).*/\1/p')")
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
echo "replay --video:  ${ours[*]} frames/s, median $ours_median"
echo "ffmpeg alone:    ${theirs[*]} frames/s, median $theirs_median"
echo "ratio: $(awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN {printf "%.2f", a / b}') (limit 0.8)"
