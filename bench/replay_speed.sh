#!/usr/bin/env bash
# Replay and render speed of the real program, in frames a second: records
# an idle session of SECONDS (default 10) on a private Xvfb, with one rotation
# at its start, then replays it ROUNDS times (default 3) each way, alternating
# so that a change of machine load hits all alike: a plain replay (the
# hashes checked, nothing written), a replay writing every frame as a PNG
# (--every-frame --frames) and one writing every frame into a video
# (--every-frame --video, when ffmpeg is there). Prints
# the recording's frame rate and size, the median of each kind of replay and
# each output's pace as a share of the plain replay's.
#   bench/replay_speed.sh VELDRUNE [SECONDS] [ROUNDS]
# Run it from a folder holding 20-carpet-texture.jpg (assets/).
set -euo pipefail
veldrune=$(realpath "$1")
seconds=${2:-10}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/live/lib.sh"
source "$here/record_lib.sh"
live_begin

bench_record_session "$veldrune" "$tmp/bench.vrec" "$seconds"
frames=$(grep -c '^frame ' "$tmp/bench.vrec")
bytes=$(wc -c <"$tmp/bench.vrec")
echo "recorded: $frames frames in about $seconds s ($((frames / seconds)) frames/s), $bytes bytes" \
  "($((bytes * 60 / seconds / 1024)) KiB a minute at that rate)"

speed() {  # ARGS...: frames a second of one replay, from its closing line
  "$veldrune" --replay "$tmp/bench.vrec" -geometry +0+0 "$@" 2>&1 >/dev/null |
    sed -n 's/.*(\([0-9.]*\) frames\/s).*/\1/p'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
plain=()
png=()
video=()
for ((round = 1; round <= rounds; round++)); do
  plain+=("$(speed)")
  rm -rf "$tmp/frames"
  png+=("$(speed --every-frame --frames "$tmp/frames")")
  if command -v ffmpeg >/dev/null; then
    rm -f "$tmp/bench.mp4"
    video+=("$(speed --every-frame --video "$tmp/bench.mp4")")
  fi
done
plain_median=$(printf '%s\n' "${plain[@]}" | median)
share() { awk -v a="$1" -v b="$plain_median" 'BEGIN {printf "%.2f", a / b}'; }
png_median=$(printf '%s\n' "${png[@]}" | median)
echo "replay, hashes only:      ${plain[*]} frames/s, median $plain_median"
echo "replay, PNG every frame:  ${png[*]} frames/s, median $png_median ($(share "$png_median") of plain)"
if [ "${#video[@]}" -gt 0 ]; then
  video_median=$(printf '%s\n' "${video[@]}" | median)
  echo "replay, video:            ${video[*]} frames/s, median $video_median ($(share "$video_median") of plain)"
fi
